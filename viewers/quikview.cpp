// quikview: the installation's quick viewer. Shows the text of the file
// named on its command line, read-only, with search as you type; the
// search window gives the words of its search for the find box.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>

#include <string>

#include "document_text.h"
#include "platform/codepage.h"
#include "viewer_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    // "quikview [--find WORDS] FILE": the search window gives its words.
    const bool find = arguments.size() == 4 && arguments[1] == QStringLiteral("--find");
    if (arguments.size() != 2 && !find) {
        QMessageBox::warning(nullptr, QStringLiteral("Quick View"),
                             QStringLiteral("Usage: quikview [--find WORDS] FILE"));
        return 2;
    }
    const std::string path = argv[arguments.size() - 1];
    const QString name = QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName();
    const DocumentText document = ReadDocumentText(path);
    if (document.result != 0) {
        QMessageBox::warning(nullptr, QStringLiteral("Quick View"),
                             QStringLiteral("%1 cannot be shown.\n%2")
                                 .arg(name, QString::fromStdString(DescribeFailure(document.result))));
        return 1;
    }
    QString text = QString::fromStdString(plat::cp1252_to_utf8(document.text));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ViewerWindow window(name + QStringLiteral(" - Quick View"), text, find ? arguments[2] : QString());
    window.show();
    return application.exec();
}
