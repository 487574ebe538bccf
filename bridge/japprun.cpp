// Opening a found object for the front end: through the object runner, or in
// a quick viewer on a worker thread.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "brlink_state.h"
#include "ksd_agent.h"
#include "ksd_brlink.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "ksd_quickview.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace {

constexpr std::uint32_t kFileAgentType = 0;

// The quick-view workers; shut-down tells them to stop waiting for viewers.
struct QuickViews {
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex lock;
    std::vector<Worker> workers;
    std::atomic<bool> stopping{false};
};

QuickViews& Views() {
    static QuickViews views;
    return views;
}

void ShowBox(BridgeStringId text, BridgeStringId title) {
    const BridgeTexts& texts = Bridge().texts;
    plat::message_box(texts.get(text), texts.get(title), plat::MB_OK);
}

// The value of the object's "location" attribute: a file's own path.
std::string LocationOf(void* io) {
    const std::string wanted = Bridge().texts.get(IDS_BR_LOCATION);
    std::int32_t date = 0;
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    if (rIoReadObjectAttributes(io, &date, nullptr, 0, &needed, &count) != AGENT_ATTR_BUFFER_SMALL) return {};
    std::vector<unsigned char> buffer(needed);
    if (rIoReadObjectAttributes(io, &date, buffer.data(), needed, &needed, &count) != 0) return {};
    std::vector<std::string> texts;  // name, value, name, value ...
    if (!ReadAgentTextBuffer(buffer.data(), buffer.size(), count * 2, &texts)) return {};
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        if (texts[i] == wanted) return texts[i + 1];
    return {};
}

enum class Found { file, invalidAgent, cannotOpen };

// Finds the file to show: a file object's own path, or a temporary copy of
// any other object.
Found FindFileToShow(std::uint32_t type, const OBJECT_HANDLE* object, std::string* file) {
    Found found = Found::cannotOpen;
    Bridge().WithAgents([&](CAgent& agents) {
        std::uint32_t index = 0;
        if (!agents.GetIndexEnabled(type, &index)) {
            found = Found::invalidAgent;
            return;
        }
        const READ_VECTORS* read = &agents.entries[index].vectors->read;
        const std::intptr_t io = rIoConnect(object, read);
        if (io == AGENT_INVALID_HANDLE) return;
        // A file's location is a Windows-1252 text; the viewer needs the
        // file-system name.
        *file = type == kFileAgentType ? plat::cp1252_to_utf8(LocationOf(reinterpret_cast<void*>(io)))
                                       : CopyObjectToTemporary(reinterpret_cast<void*>(io));
        rIoCloseObject(reinterpret_cast<void*>(io));
        if (!file->empty()) found = Found::file;
    });
    return found;
}

void QuickView(std::uint32_t type, ObjectPtr object) {
    std::string file;
    switch (FindFileToShow(type, object.get(), &file)) {
        case Found::invalidAgent: return ShowBox(IDS_BR_INVALID_AGENT_TEXT, IDS_BR_INVALID_AGENT_TITLE);
        case Found::cannotOpen: return ShowBox(IDS_BR_CANNOT_OPEN_TEXT, IDS_BR_CANNOT_OPEN_TITLE);
        case Found::file: break;
    }
    const bool temporary = type != kFileAgentType;
    auto viewer = StartQuickViewer(file);
    if (!viewer) ShowBox(IDS_BR_NO_VIEWER_TEXT, IDS_BR_NO_VIEWER_TITLE);
    if (!temporary) return;
    // The copy lives as long as its viewer; at shut-down the viewer keeps
    // what it has opened.
    while (viewer && !viewer->wait(200) && !Views().stopping) {
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void StartQuickView(std::uint32_t type, ObjectPtr object) {
    QuickViews& views = Views();
    std::lock_guard lock(views.lock);
    // Forget the workers that have finished.
    std::erase_if(views.workers, [](QuickViews::Worker& worker) {
        if (!*worker.done) return false;
        worker.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    views.workers.push_back({std::thread([type, object = std::move(object), done]() mutable {
                                 QuickView(type, std::move(object));
                                 *done = true;
                             }),
                             done});
}

}  // namespace

void StopQuickViews() {
    QuickViews& views = Views();
    std::lock_guard lock(views.lock);
    views.stopping = true;
    for (QuickViews::Worker& worker : views.workers) worker.thread.join();
    views.workers.clear();
    views.stopping = false;
}

extern "C" char* runApp(int mode, const char* objectString) {
    if (!objectString) {
        if (Bridge().debug) WriteLogEntry(__FILE__, __LINE__, "%s Caller error, null parameter.", "runApp():");
        return HandOut(ErrorLine(IDX_E_BADARG));
    }
    if (mode == 0) {
        // The object string is one argument of its own: no shell sees it.
        const bool started = plat::spawn_program("ksd_run", {objectString}) != nullptr;
        return HandOut(ErrorLine(started ? 0 : BRLINK_E_RUNNER));
    }
    if (mode == 1) {
        std::uint32_t type = 0;
        OBJECT_HANDLE* object = nullptr;
        if (!ObjectStringToObject(objectString, &type, &object)) return HandOut(ErrorLine(IDX_E_BADARG));
        StartQuickView(type, ObjectPtr(object));
        return HandOut(ErrorLine(0));
    }
    return HandOut(ErrorLine(IDX_E_BADARG));
}
