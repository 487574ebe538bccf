// The other process of the platform's multi-process tests:
//   reg-write TAG COUNT   writes COUNT values "TAG-i" under HKCU\Concurrency
//   reg-loop              rewrites HKCU\Loop until killed
//   mutex NAME MARKER MS  locks the named mutex, creates MARKER, holds the
//                         mutex MS milliseconds, releases it (or, with MS
//                         "die", ends without releasing)
//   echo COUNT            answers COUNT commands on the shared block "channel"
//                         (events "cmd"/"rsp"): writes the number at offset 0
//                         plus one at offset 4
//   window TITLE MARKER HOW
//                         registers a window, creates MARKER; with HOW "serve"
//                         answers WM_APP+1 with wParam + lParam until WM_CLOSE,
//                         with HOW "die" ends at once without unregistering
//   msgbox TEXT           shows a Yes/No box, exits with the button chosen
//   sleep MS              sleeps, then exits 0
//   exit CODE             exits with CODE
#include "platform/message_box.h"
#include "platform/named_mutex.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "platform/window_registry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <fstream>
#include <string>
#include <thread>

using namespace plat;

namespace {

int registry_writer(const std::string& tag, int count) {
    HKEY key = nullptr;
    if (reg_create_key(HKEY_CURRENT_USER, "Concurrency", &key) != 0) return 3;
    for (int i = 0; i < count; ++i) {
        std::uint32_t number = static_cast<std::uint32_t>(i);
        std::string name = tag + "-" + std::to_string(i);
        if (reg_set_value(key, name, REG_DWORD, &number, 4) != 0) return 4;
    }
    HKEY own = nullptr;
    if (reg_create_key(key, "Writers\\" + tag, &own) != 0) return 5;
    reg_close_key(own);
    reg_close_key(key);
    return 0;
}

int registry_loop() {
    HKEY key = nullptr;
    if (reg_create_key(HKEY_CURRENT_USER, "Loop", &key) != 0) return 3;
    for (std::uint32_t i = 1;; ++i) {
        std::string text(100 + i % 400, static_cast<char>('a' + i % 26));
        if (reg_set_value(key, "Text " + std::to_string(i % 20), REG_SZ, text.c_str(),
                          static_cast<std::uint32_t>(text.size() + 1)) != 0)
            return 4;
        if (reg_set_value(key, "Counter", REG_DWORD, &i, 4) != 0) return 4;
    }
}

void create_marker(const std::string& path, const std::string& content) {
    std::string temporary = path + ".part";
    std::ofstream(temporary) << content;
    std::rename(temporary.c_str(), path.c_str());
}

int mutex_holder(const std::string& name, const std::string& marker, const std::string& hold) {
    auto mutex = NamedMutex::open(name);
    if (!mutex) return 3;
    NamedMutex::Wait taken = mutex->lock();
    if (taken != NamedMutex::Wait::acquired && taken != NamedMutex::Wait::abandoned) return 4;
    create_marker(marker, "locked");
    if (hold == "die") std::_Exit(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(hold.c_str())));
    return mutex->unlock() ? 0 : 5;
}

int echo(int count) {
    auto block = SharedMemory::create("channel", 65536);
    auto command = NamedEvent::create("cmd");
    auto response = NamedEvent::create("rsp");
    if (!block || !command || !response) return 3;
    auto* bytes = static_cast<unsigned char*>(block->data());
    for (int i = 0; i < count; ++i) {
        if (command->wait(30000) != NamedEvent::Wait::signaled) return 4;
        std::uint32_t number;
        std::memcpy(&number, bytes, 4);
        ++number;
        std::memcpy(bytes + 4, &number, 4);
        response->set();
    }
    return 0;
}

int window(const std::string& title, const std::string& marker, const std::string& how) {
    std::promise<void> closed;
    auto endpoint = WindowEndpoint::listen(title, [&](const WindowMessage& message) -> std::int64_t {
        if (message.message == WM_CLOSE) closed.set_value();
        if (message.message == WM_APP + 1) return static_cast<std::int64_t>(message.wparam) + message.lparam;
        return -1;
    });
    if (!endpoint) return 3;
    create_marker(marker, "listening");
    if (how == "die") std::_Exit(0);
    closed.get_future().wait();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "reg-write" && argc == 4) return registry_writer(argv[2], std::atoi(argv[3]));
    if (mode == "reg-loop") return registry_loop();
    if (mode == "window" && argc == 5) return window(argv[2], argv[3], argv[4]);
    if (mode == "msgbox" && argc == 3) return message_box(argv[2], "helper", MB_YESNO | MB_ICONQUESTION);
    if (mode == "echo" && argc == 3) return echo(std::atoi(argv[2]));
    if (mode == "mutex" && argc == 5) return mutex_holder(argv[2], argv[3], argv[4]);
    if (mode == "sleep" && argc == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "exit" && argc == 3) return std::atoi(argv[2]);
    std::fprintf(stderr, "platform_test_helper: unknown mode\n");
    return 2;
}
