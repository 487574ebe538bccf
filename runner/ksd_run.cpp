// ksd_run: opens one found object through its agent. Started (hidden) by the
// search window and the bridge with the object string as its argument.
#include <cstdlib>
#include <string>

#include "ksd_cmn.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "runner_texts.h"
#include "runner_window.h"

namespace {

// Message boxes are drawn by a Qt module, loaded only when there is a
// display to draw on; otherwise the platform's default handler reports them.
std::unique_ptr<plat::Library> InstallDisplayMessageBoxes() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return nullptr;
    auto module = plat::Library::load("ksd_run_msgbox");
    if (!module) return nullptr;
    auto show = module->function<plat::MessageBoxHandler>("ksdQtMessageBox");
    if (!show) return nullptr;
    plat::set_message_box_handler(show);
    return module;
}

}  // namespace

int main(int argc, char** argv) {
    const RunnerTexts texts(GetLanguage());
    const auto messageBoxes = InstallDisplayMessageBoxes();

    const std::string objectString = argc > 1 ? argv[1] : "";
    if (objectString.empty()) {
        plat::message_box(texts.get(IDS_RUN_NOT_BY_USER), texts.get(IDS_RUN_TITLE), plat::MB_OK);
    } else {
        RunnerWindow(texts, objectString).RunModal();
    }
    plat::set_message_box_handler(nullptr);
    return 0;
}
