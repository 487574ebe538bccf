#include "tray_link.h"

#include "ksd_cmn.h"
#include "platform/library.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kTrayLibrary = "ksddll";

}  // namespace

std::unique_ptr<TrayLink> TrayLink::Load() {
    if (!plat::window_platform_named()) return nullptr;
    std::uint32_t error = 0;
    std::string detail;
    auto library = plat::Library::load(kTrayLibrary, &error, &detail);
    if (!library) {
        WriteLogEntry(__FILE__, __LINE__, "ksd_web: no tray: %s (error %u)", detail.c_str(), error);
        return nullptr;
    }
    const auto open = library->function<ConnectionFn>("OpenConnection");
    const auto close = library->function<ConnectionFn>("CloseConnection");
    if (!open || !close) {
        WriteLogEntry(__FILE__, __LINE__, "ksd_web: no tray: %s lacks its connection calls", library->path().c_str());
        return nullptr;
    }
    return std::unique_ptr<TrayLink>(new TrayLink(std::move(library), open, close));
}

TrayLink::TrayLink(std::unique_ptr<plat::Library> library, ConnectionFn open, ConnectionFn close)
    : library_(std::move(library)), open_(open), close_(close), thread_([this] { Run(); }) {}

TrayLink::~TrayLink() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void TrayLink::Tell(bool opened) {
    {
        std::lock_guard guard(lock_);
        events_.push_back(opened);
    }
    changed_.notify_one();
}

void TrayLink::Run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !events_.empty(); });
        if (events_.empty()) return;
        const bool opened = events_.front();
        events_.pop_front();
        guard.unlock();
        (opened ? open_ : close_)();
        guard.lock();
    }
}
