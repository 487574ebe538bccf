// The message boxes and the choice dialog of the programs with a display,
// installed with plat::install_window_message_boxes: a Qt module, loaded only
// when a display is available, so that the object runner stays free of Qt
// otherwise.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QString>
#include <QThread>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/message_box.h"

namespace {

QString FromSystemText(std::string_view text) { return QString::fromStdString(plat::cp1252_to_utf8(text)); }

QMessageBox::Icon IconOf(std::uint32_t flags) {
    switch (flags & plat::MB_ICONMASK) {
        case plat::MB_ICONSTOP: return QMessageBox::Critical;
        case plat::MB_ICONQUESTION: return QMessageBox::Question;
        case plat::MB_ICONEXCLAMATION: return QMessageBox::Warning;
        case plat::MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

struct Button {
    QMessageBox::StandardButton qt;
    int id;
};

// The buttons of each box type, in the order they are laid out.
std::vector<Button> ButtonsOf(std::uint32_t flags) {
    switch (flags & plat::MB_TYPEMASK) {
        case plat::MB_OKCANCEL: return {{QMessageBox::Ok, plat::IDOK}, {QMessageBox::Cancel, plat::IDCANCEL}};
        case plat::MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, plat::IDABORT},
                    {QMessageBox::Retry, plat::IDRETRY},
                    {QMessageBox::Ignore, plat::IDIGNORE}};
        case plat::MB_YESNOCANCEL:
            return {{QMessageBox::Yes, plat::IDYES}, {QMessageBox::No, plat::IDNO}, {QMessageBox::Cancel, plat::IDCANCEL}};
        case plat::MB_YESNO: return {{QMessageBox::Yes, plat::IDYES}, {QMessageBox::No, plat::IDNO}};
        case plat::MB_RETRYCANCEL: return {{QMessageBox::Retry, plat::IDRETRY}, {QMessageBox::Cancel, plat::IDCANCEL}};
        default: return {{QMessageBox::Ok, plat::IDOK}};
    }
}

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "ksd_run";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application;
    if (!QApplication::instance()) application = std::make_unique<QApplication>(argc, argv);
}

int Show(std::string_view text, std::string_view caption, std::uint32_t flags) {
    EnsureApplication();

    QMessageBox box(IconOf(flags), FromSystemText(caption), FromSystemText(text));
    const auto buttons = ButtonsOf(flags);
    for (const Button& button : buttons) box.addButton(button.qt);
    const int index = (flags & plat::MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[index].qt);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Button& button : buttons)
        if (button.qt == chosen) return button.id;
    return plat::IDCANCEL;
}

// The message, the list with the first item selected, and OK only: the
// dialog always ends with a choice, also when it is closed.
int Choose(std::string_view text, std::string_view caption, const std::vector<std::string>& items) {
    EnsureApplication();
    QDialog dialog;
    dialog.setWindowTitle(FromSystemText(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(FromSystemText(text));
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* list = new QListWidget;
    for (const std::string& item : items) list->addItem(FromSystemText(item));
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
    return list->currentRow() < 0 ? 0 : list->currentRow();
}

// Widgets live on the application's thread: a dialog of any other thread is
// shown there, and the views stay valid because their owner waits.
template <typename Answer>
int OnApplicationThread(Answer answer) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) return answer();
    int result = 0;
    QMetaObject::invokeMethod(
        application, [&] { result = answer(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace

extern "C" int ksdQtMessageBox(std::string_view text, std::string_view caption, std::uint32_t flags) {
    return OnApplicationThread([&] { return Show(text, caption, flags); });
}

extern "C" int ksdQtChoiceBox(std::string_view text, std::string_view caption, const std::vector<std::string>& items) {
    return OnApplicationThread([&] { return Choose(text, caption, items); });
}
