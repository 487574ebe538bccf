#include "open_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "cache_entry.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/opener.h"
#include "settings_path.h"

namespace {

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool bare_name(const std::string& setting) { return setting.find('/') == std::string::npos; }

}  // namespace

std::string browser_program(const std::string& setting) {
    if (setting.empty()) return {};
    if (bare_name(setting)) return plat::cp1252_to_utf8(setting);
    const std::string path = settings_path(setting);
    return is_directory(path) ? path + "/netscape" : path;
}

bool browser_setting_valid(const std::string& setting) {
    if (setting.empty()) return true;
    if (bare_name(setting)) return on_path(plat::cp1252_to_utf8(setting));
    const std::string path = settings_path(setting);
    return is_directory(path) || access(path.c_str(), X_OK) == 0;
}

std::uint32_t open_page(const std::string& setting, const std::string& address) {
    if (!web_address(address)) return plat::ERROR_INVALID_NAME;
    const std::string program = browser_program(setting);
    return plat::open_with(program.empty() ? plat::desktop_opener() : program, address);
}
