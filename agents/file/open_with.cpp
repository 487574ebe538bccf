#include "open_with.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/errors.h"
#include "platform/process.h"

namespace {

// xdg-open ends at once for desktops that hand the file to a running
// service; in its generic mode it runs the application itself and ends
// with it. An opener still running after this long has started it.
constexpr std::uint32_t kOpenerWaitMs = 5000;

// Exit statuses of xdg-open.
constexpr int kOpenerFileMissing = 2;
constexpr int kOpenerNoTool = 3;

}  // namespace

std::uint32_t open_with_application(const std::string& path) {
    // Handles hold full paths; anything else could be read as an option.
    if (path.empty() || path[0] != '/') return plat::ERROR_INVALID_NAME;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return plat::ERROR_FILE_NOT_FOUND;

    const char* override = std::getenv("ORVANE_OPENER");
    const std::string opener = override && *override ? override : "xdg-open";
    std::uint32_t error = 0;
    std::unique_ptr<plat::Process> process = plat::spawn_program(opener, {path}, &error);
    if (!process) return plat::ERROR_NO_ASSOCIATION;

    int status = 0;
    if (!process->wait(kOpenerWaitMs, &status)) return 0;
    switch (status) {
        case 0: return 0;
        case kOpenerFileMissing: return plat::ERROR_FILE_NOT_FOUND;
        case kOpenerNoTool: return plat::ERROR_NO_ASSOCIATION;
        default: return plat::ERROR_OPEN_FAILED;
    }
}
