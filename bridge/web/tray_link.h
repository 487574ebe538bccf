// The dispatcher tray (ksddll) of a desktop session: it shows how many
// browser pages use the server. Its calls wait until the tray's window
// exists, so they are made from a thread of their own and the server never
// waits for the tray.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {
class Library;
}

class TrayLink {
public:
    // The tray, when a display is there (DISPLAY, WAYLAND_DISPLAY or an
    // explicit QT_QPA_PLATFORM) and the library loads; otherwise null and
    // nothing of Qt is loaded.
    static std::unique_ptr<TrayLink> Load();
    ~TrayLink();  // tells the tray what is still queued, then unloads it
    TrayLink(const TrayLink&) = delete;
    TrayLink& operator=(const TrayLink&) = delete;

    // A browser session opened (true) or closed (false); returns at once.
    void Tell(bool opened);

private:
    using ConnectionFn = long (*)();
    TrayLink(std::unique_ptr<plat::Library> library, ConnectionFn open, ConnectionFn close);
    void Run();

    std::unique_ptr<plat::Library> library_;
    ConnectionFn open_;
    ConnectionFn close_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<bool> events_;
    bool stopping_ = false;
    std::thread thread_;
};
