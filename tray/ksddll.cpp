// The library's frame: the window thread started when the library is
// loaded, and the calls of the host.
#include "ksddll.h"

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <thread>

#include "tray_icons.h"
#include "tray_texts.h"
#include "tray_window.h"

namespace {

constexpr auto kPoll = std::chrono::milliseconds(100);

std::atomic<TrayWindow*> g_window{nullptr};
std::mutex g_endLock;
std::condition_variable g_ended;
bool g_end = false;

// At the process's end: the window thread closes its window and its
// application before the static objects of Qt it still uses go.
void EndWindowThread() {
    if (!g_window.exchange(nullptr)) return;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    std::unique_lock lock(g_endLock);
    g_ended.wait(lock, [] { return g_end; });
}

// The window thread: its own application and event loop for the life of
// the process. The library is never unloaded (it is linked "nodelete"), so
// the thread may run until the process ends, as a window thread of the
// original platform did.
void WindowThread() {
    {
        static int argc = 1;
        static char name[] = "ksddll";
        static char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        application.setQuitOnLastWindowClosed(false);
        const TrayTexts texts;
        TrayWindow window(texts);
        window.hide();
        // Registered after Qt made what the window uses, so that it runs
        // before those objects are destroyed at exit. Qt's pixmap cache is
        // made on the first drawing of an icon: drawn once now.
        TrayIcon(0).pixmap(32, 32);
        std::atexit(EndWindowThread);
        g_window = &window;
        application.exec();
    }
    std::lock_guard lock(g_endLock);
    g_end = true;
    g_ended.notify_all();
}

long Send(unsigned message) {
    TrayWindow* window = nullptr;
    while (!(window = g_window.load())) std::this_thread::sleep_for(kPoll);
    long answer = 0;
    QMetaObject::invokeMethod(window, [window, message] { return window->Message(message); },
                              Qt::BlockingQueuedConnection, &answer);
    return answer;
}

__attribute__((constructor)) void Attach() { std::thread(WindowThread).detach(); }

}  // namespace

extern "C" long OpenConnection() { return Send(WM_TRAY_CONNECTION_OPENED); }

extern "C" long CloseConnection() { return Send(WM_TRAY_CONNECTION_CLOSED); }

extern "C" void PutUp() {}
