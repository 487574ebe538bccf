// The message boxes of the programs with a display, installed with
// plat::install_window_message_boxes: a Qt module, loaded only when a display
// is available, so that the object runner stays free of Qt otherwise.
#include <QApplication>
#include <QMessageBox>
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

int Show(std::string_view text, std::string_view caption, std::uint32_t flags) {
    static int argc = 1;
    static char name[] = "ksd_run";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> application;
    if (!QApplication::instance()) application = std::make_unique<QApplication>(argc, argv);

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

}  // namespace

extern "C" int ksdQtMessageBox(std::string_view text, std::string_view caption, std::uint32_t flags) {
    // Widgets live on the application's thread: a box of any other thread is
    // shown there, and the views stay valid because their owner waits.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) return Show(text, caption, flags);
    int answer = plat::IDCANCEL;
    QMetaObject::invokeMethod(
        application, [&] { answer = Show(text, caption, flags); }, Qt::BlockingQueuedConnection);
    return answer;
}
