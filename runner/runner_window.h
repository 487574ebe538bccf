// The object runner's window: registered under the program's title so that
// the uninstaller can find and end it, it runs the one object it was given
// when it opens and closes afterwards.
//
// Messages (both parameters must carry 0xC0000 plus the message's offset
// from WM_APP, or the message is ignored):
//   WM_APP+9  run the object (the window posts it to itself on opening)
//   WM_APP+8  end the process at once with exit code 0, even while a
//             message box is open
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/window_registry.h"
#include "runner_texts.h"

inline constexpr std::uint32_t WM_RUN_OBJECT = plat::WM_APP + 9;
inline constexpr std::uint32_t WM_RUN_END = plat::WM_APP + 8;

class RunnerWindow {
public:
    RunnerWindow(const RunnerTexts& texts, std::string objectString);

    // Opens the window and returns when it has closed: true when the agent
    // ran the object, false when a message box reported a failure.
    bool RunModal();

private:
    // Called on the endpoint's thread for messages from other programs, and
    // for the window's own WM_APP+9.
    std::int64_t Receive(const plat::WindowMessage& message);
    // Runs the object through its agent; failures go to a message box
    // (false).
    bool RunObject();

    const RunnerTexts& texts_;
    const std::string title_;
    const std::string objectString_;
    std::mutex mutex_;
    std::condition_variable posted_;
    bool runPosted_ = false;
};
