// ksd_web: serves the search page to the web browser on 127.0.0.1.
//
//   ksd_web [--open] [--port N]
//
// The page's address carries a secret made for this run; it is written to
// <data home>/web/address (readable by the user alone), and --open hands it
// to the desktop's opener. A second ksd_web of the same data home only
// opens the running one's page (--open) or says that it runs.
//
// Exit codes: 0 stopped (SIGINT, SIGTERM, SIGHUP), 1 cannot serve, 2 bad
// command line, 3 another ksd_web of this data home is running.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "ksd_brlink.h"
#include "platform/home.h"
#include "platform/named_mutex.h"
#include "platform/opener.h"
#include "tray_link.h"
#include "web_access.h"
#include "web_server.h"

namespace {

constexpr int kStopped = 0;
constexpr int kCannotServe = 1;
constexpr int kUsage = 2;
constexpr int kAlreadyRunning = 3;

struct Options {
    bool open = false;
    int port = -1;  // from the settings
};

bool ReadOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--open") {
            options->open = true;
        } else if (arg == "--port" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), options->port);
            if (error != std::errc{} || end != text.data() + text.size() || options->port < 0 ||
                options->port > 65535)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "ksd_web: %s\n", message.c_str());
    return code;
}

// Hands the address to the desktop's opener; it may take a while.
std::thread OpenPage(const std::string& address) {
    return std::thread([address] {
        if (plat::open_with(plat::desktop_opener(), address) != 0)
            std::fprintf(stderr, "ksd_web: the page could not be opened; its address is in %s\n",
                         AddressFilePath().c_str());
    });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, &options))
        return Fail("usage: ksd_web [--open] [--port N]   (N from 0 to 65535; 0: any free port)", kUsage);

    // SIGINT, SIGTERM and SIGHUP end the server through one thread that
    // waits for them; every other thread inherits the blocked set.
    sigset_t endings;
    sigemptyset(&endings);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&endings, signal);
    pthread_sigmask(SIG_BLOCK, &endings, nullptr);

    const std::string addressFile = AddressFilePath();
    auto instance = plat::NamedMutex::open("ksd_web");
    if (!instance || instance->lock(0) == plat::NamedMutex::Wait::timeout) {
        if (!options.open) return Fail("already running; the page's address is in " + addressFile, kAlreadyRunning);
        const std::string address = ReadAddressFile(addressFile);
        if (address.empty()) return Fail("the running server's address cannot be read from " + addressFile, kCannotServe);
        OpenPage(address).join();
        return kStopped;
    }

    brlinkInit();
    std::unique_ptr<TrayLink> tray = TrayLink::Load();
    const std::string secret = RandomToken(32);
    WebServer server({secret, plat::install_dir() + "/web", [&tray](bool opened) {
                          if (tray) tray->Tell(opened);
                      }});
    std::string problem;
    int code = kStopped;
    const int port = options.port >= 0 ? options.port : WebPortSetting();
    if (!server.LoadPage(&problem)) {
        code = Fail(problem, kCannotServe);
    } else if (!server.Bind(port)) {
        code = Fail("cannot listen on 127.0.0.1 port " + std::to_string(port) +
                        " (in use?); choose another with --port or the settings value Web\\Port",
                    kCannotServe);
    } else if (const std::string address = PageAddress(server.Port(), secret);
               !WriteAddressFile(addressFile, address, &problem)) {
        code = Fail("cannot write the page's address: " + problem, kCannotServe);
    } else {
        std::printf("ksd_web: serving on 127.0.0.1 port %d; the page's address is in %s\n", server.Port(),
                    addressFile.c_str());
        std::fflush(stdout);
        std::thread opener = options.open ? OpenPage(address) : std::thread();
        std::thread ending([&] {
            int signal = 0;
            sigwait(&endings, &signal);
            server.Stop();
        });
        server.Serve();
        ending.join();
        if (opener.joinable()) opener.join();
        unlink(addressFile.c_str());
    }
    brlinkDeInit();
    return code;
}
