#include "message_boxes.h"

#include <QCoreApplication>
#include <QThread>

#include <string>

#include "platform/message_box.h"

namespace {

// The drawing entry of the Qt message-box module shared with the object
// runner. A process has one message-box handler, a plain function, so the
// entry it calls is kept here.
plat::MessageBoxHandler g_draw = nullptr;

int ShowOnWindowThread(std::string_view text, std::string_view caption, std::uint32_t flags) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) return g_draw(text, caption, flags);
    const std::string ownText(text);
    const std::string ownCaption(caption);
    int answer = plat::IDCANCEL;
    QMetaObject::invokeMethod(
        application, [&] { answer = g_draw(ownText, ownCaption, flags); }, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace

std::unique_ptr<plat::Library> InstallMessageBoxes() {
    auto module = plat::Library::load("ksd_run_msgbox");
    if (!module) return nullptr;
    g_draw = module->function<plat::MessageBoxHandler>("ksdQtMessageBox");
    if (!g_draw) return nullptr;
    plat::set_message_box_handler(ShowOnWindowThread);
    return module;
}

void RemoveMessageBoxes() {
    plat::set_message_box_handler(nullptr);
    g_draw = nullptr;
}
