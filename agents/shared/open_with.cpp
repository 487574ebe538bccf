#include "open_with.h"

#include <sys/stat.h>

#include "platform/errors.h"
#include "platform/opener.h"

std::uint32_t open_with_application(const std::string& path) {
    // Handles hold full paths; anything else could be read as an option.
    if (path.empty() || path[0] != '/') return plat::ERROR_INVALID_NAME;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return plat::ERROR_FILE_NOT_FOUND;
    return plat::open_with(plat::desktop_opener(), path);
}
