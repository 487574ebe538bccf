#include "platform/opener.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/process.h"

namespace plat {

namespace {

// Exit statuses of xdg-open.
constexpr int kOpenerFileMissing = 2;
constexpr int kOpenerNoTool = 3;

}  // namespace

std::string desktop_opener() {
    const char* override = std::getenv("ORVANE_OPENER");
    return override && *override ? override : "xdg-open";
}

std::uint32_t open_with(std::string_view program, const std::string& target, std::uint32_t waitMs) {
    std::uint32_t error = 0;
    std::unique_ptr<Process> process = spawn_program(program, {target}, &error);
    if (!process) return ERROR_NO_ASSOCIATION;

    int status = 0;
    if (!process->wait(waitMs, &status)) return 0;
    switch (status) {
        case 0: return 0;
        case kOpenerFileMissing: return ERROR_FILE_NOT_FOUND;
        case kOpenerNoTool: return ERROR_NO_ASSOCIATION;
        default: return ERROR_OPEN_FAILED;
    }
}

}  // namespace plat
