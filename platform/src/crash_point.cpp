#include "platform/crash_point.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plat {

void crash_point(const char* name) {
    const char* wanted = std::getenv("ORVANE_CRASH_AT");
    if (!wanted) return;
    const std::size_t length = std::strlen(name);
    if (std::strncmp(wanted, name, length) != 0) return;
    long pass = 1;
    if (wanted[length] == ':')
        pass = std::strtol(wanted + length + 1, nullptr, 10);
    else if (wanted[length] != '\0')
        return;
    // One count for every point: only one point is ever armed.
    static std::atomic<long> passes{0};
    if (++passes >= pass) ::kill(::getpid(), SIGKILL);
}

}  // namespace plat
