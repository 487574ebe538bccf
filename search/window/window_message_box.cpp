#include "window_message_box.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/library.h"
#include "platform/message_box.h"

namespace {

using ShowBoxFn = int (*)(std::string_view text, std::string_view caption, std::uint32_t flags);

// The module's entry, set once before the handler is installed.
ShowBoxFn g_showBox = nullptr;

int ShowOnWindowThread(std::string_view text, std::string_view caption, std::uint32_t flags) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) return g_showBox(text, caption, flags);
    const std::string ownText(text);
    const std::string ownCaption(caption);
    int answer = plat::IDCANCEL;
    QMetaObject::invokeMethod(
        application, [&] { answer = g_showBox(ownText, ownCaption, flags); }, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace

bool InstallWindowMessageBoxes() {
    // Kept loaded for the life of the process: boxes may still be asked for
    // while static objects are destroyed.
    static plat::Library* const module = plat::Library::load("ksd_run_msgbox").release();
    if (!module) return false;
    g_showBox = module->function<ShowBoxFn>("ksdQtMessageBox");
    if (!g_showBox) return false;
    plat::set_message_box_handler(ShowOnWindowThread);
    return true;
}
