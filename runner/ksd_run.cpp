// ksd_run: opens one found object through its agent. Started (hidden) by the
// search window and the bridge with the object string as its argument.
//
// Exit codes: 0 the object was run (or the uninstaller ended the runner), 1
// it was not (no argument, a malformed object string, an agent that is not
// registered, does not load or cannot run it, or the agent's failure); the
// message box (standard error without a display) says why.
#include <cstdlib>
#include <string>

#include "ksd_cmn.h"
#include "platform/message_box.h"
#include "runner_texts.h"
#include "runner_window.h"

int main(int argc, char** argv) {
    const RunnerTexts texts(GetLanguage());
    // Qt is loaded only when there is a display to draw on; otherwise the
    // platform's default handler reports the boxes.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) plat::install_window_message_boxes();

    constexpr int kRan = 0;
    constexpr int kNotRun = 1;
    const std::string objectString = argc > 1 ? argv[1] : "";
    if (objectString.empty()) {
        plat::message_box(texts.get(IDS_RUN_NOT_BY_USER), texts.get(IDS_RUN_TITLE), plat::MB_OK);
        return kNotRun;
    }
    return RunnerWindow(texts, objectString).RunModal() ? kRan : kNotRun;
}
