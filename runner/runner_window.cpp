#include "runner_window.h"

#include <cstdlib>
#include <string>

#include "ksd_agent.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/message_box.h"

namespace {

bool CarriesOwnParameters(const plat::WindowMessage& message) {
    const std::uint64_t expected = plat::app_message_parameter(message.message);
    return message.wparam == expected && static_cast<std::uint64_t>(message.lparam) == expected;
}

}  // namespace

RunnerWindow::RunnerWindow(const RunnerTexts& texts, std::string objectString)
    : texts_(texts), title_(texts.get(IDS_RUN_TITLE)), objectString_(std::move(objectString)) {}

std::int64_t RunnerWindow::Receive(const plat::WindowMessage& message) {
    if (message.message != WM_RUN_OBJECT && message.message != WM_RUN_END) return 0;
    if (!CarriesOwnParameters(message)) return 0;
    // Ending must not wait for the main thread, which may sit in the agent
    // or in a message box.
    if (message.message == WM_RUN_END) std::_Exit(0);
    {
        std::lock_guard lock(mutex_);
        runPosted_ = true;
    }
    posted_.notify_one();
    return 0;
}

bool RunnerWindow::RunModal() {
    // Several runners may be open at once; only the first holds the title,
    // the others run their object without being reachable by name.
    auto endpoint = plat::WindowEndpoint::listen(
        title_, [this](const plat::WindowMessage& message) { return Receive(message); });
    if (!endpoint && CommonGetDebug())
        WriteLogEntry(__FILE__, __LINE__, "ksd_run: window \"%s\" not registered", title_.c_str());

    const std::uint64_t parameter = plat::app_message_parameter(WM_RUN_OBJECT);
    Receive({WM_RUN_OBJECT, parameter, static_cast<std::int64_t>(parameter)});
    {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return runPosted_; });
    }
    return RunObject();  // then the window closes as with OK
}

bool RunnerWindow::RunObject() {
    std::uint32_t type = 0;
    OBJECT_HANDLE* object = nullptr;
    if (!ObjectStringToObject(objectString_.c_str(), &type, &object)) {
        plat::message_box(texts_.get(IDS_RUN_INVALID_AGENT), title_, plat::MB_OK);
        return false;
    }
    bool ran = false;
    {
        CAgent agents;
        // An agent without a run entry fails like one that does not load:
        // the loader's message first, then ours.
        if (!agents.Load(type) || !agents.HasEntry(0, &AGENT_VECTORS::runObject)) {
            plat::message_box(texts_.get(IDS_RUN_INVALID_AGENT), title_, plat::MB_OK);
        } else if (std::uint32_t error = agents.entries[0].vectors->runObject(object)) {
            std::string text;
            if (GetSystemErrorString(static_cast<int>(error), &text) != 0 || text.empty())
                text = "The object could not be opened (error " + std::to_string(error) + ").";
            plat::message_box(text, title_, plat::MB_OK);
        } else {
            ran = true;
        }
    }
    std::free(object);
    return ran;
}
