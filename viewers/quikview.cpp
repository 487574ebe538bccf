// quikview: the installation's quick viewer. Shows the text of the file
// named on its command line, read-only, with search as you type.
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
    if (arguments.size() != 2) {
        QMessageBox::warning(nullptr, QStringLiteral("Quick View"), QStringLiteral("Usage: quikview FILE"));
        return 2;
    }
    const std::string path = argv[1];
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName();
    const DocumentText document = ReadDocumentText(path);
    if (document.result != 0) {
        QMessageBox::warning(nullptr, QStringLiteral("Quick View"),
                             QStringLiteral("%1 cannot be shown.\n%2")
                                 .arg(name, QString::fromStdString(DescribeFailure(document.result))));
        return 1;
    }
    QString text = QString::fromStdString(plat::cp1252_to_utf8(document.text));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ViewerWindow window(name + QStringLiteral(" - Quick View"), text);
    window.show();
    return application.exec();
}
