#include "drives.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

bool is_pseudo_type(std::string_view type) {
    static constexpr std::string_view pseudo[] = {
        "proc",     "sysfs",   "tmpfs",       "devtmpfs",   "devpts", "cgroup",     "cgroup2",
        "securityfs", "pstore", "efivarfs",   "bpf",        "debugfs", "tracefs",   "configfs",
        "fusectl",  "mqueue",  "hugetlbfs",   "autofs",     "binfmt_misc", "rpc_pipefs", "nsfs",
        "ramfs",    "selinuxfs", "nfsd",      "fuse.gvfsd-fuse", "fuse.portal",
    };
    return std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo);
}

// The mount table writes blanks, tabs, line ends and backslashes in paths as
// three-digit octal escapes.
std::string unescape(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                text += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

}  // namespace

MountPoints read_mount_points() {
    // The last file system mounted on a path is the one seen there.
    std::vector<std::pair<std::string, bool>> mounted;  // path, pseudo
    std::ifstream table("/proc/self/mounts");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string device, dir, type;
        if (!(fields >> device >> dir >> type)) continue;
        const std::string path = unescape(dir);
        auto it = std::find_if(mounted.begin(), mounted.end(), [&](const auto& m) { return m.first == path; });
        if (it == mounted.end())
            mounted.emplace_back(path, is_pseudo_type(type));
        else
            it->second = is_pseudo_type(type);
    }
    MountPoints mounts;
    for (auto& [path, pseudo] : mounted) (pseudo ? mounts.pseudo : mounts.drives).push_back(std::move(path));
    return mounts;
}

std::vector<std::string> trash_directories(const std::vector<std::string>& drives) {
    std::vector<std::string> trash;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome == '/')
        trash.push_back(std::string(dataHome) + "/Trash");
    else if (home && *home)
        trash.push_back(std::string(home) + "/.local/share/Trash");
    const std::string perUser = ".Trash-" + std::to_string(getuid());
    for (const std::string& drive : drives)
        trash.push_back(drive == "/" ? "/" + perUser : drive + "/" + perUser);
    return trash;
}
