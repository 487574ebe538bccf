#include "navigator_cache.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>

#include "ksd_cmn.h"
#include "settings_path.h"

namespace {

constexpr const char* kBrowserKey = "Software\\Netscape\\Netscape Navigator";
constexpr std::size_t kLineChars = 131;
constexpr std::size_t kValueOffset = 27;  // past the name, the quote, ", " and the opening quote

bool exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

void undouble_backslashes(std::string& text) {
    for (std::size_t at = text.find("\\\\"); at != std::string::npos; at = text.find("\\\\", at + 1))
        text.erase(at, 1);
}

// A directory of the browser is taken only when it holds the index file.
std::string accepted(const std::string& directory) {
    return !directory.empty() && exists(directory + "/fat.db") ? directory : std::string();
}

std::string directory_from_prefs(const std::string& prefsFile) {
    const PrefsDirectory found = prefs_cache_directory(prefsFile);
    if (found.lowered.empty()) return {};
    const std::string lowered = settings_path(found.lowered);
    return exists(lowered) ? lowered : settings_path(found.asWritten);
}

}  // namespace

PrefsDirectory prefs_cache_directory(const std::string& prefsFile) {
    std::ifstream in(prefsFile, std::ios::binary);
    std::string line;
    char c = 0;
    bool more = true;
    while (more) {
        // One line as a 132-byte line buffer takes it: a longer one goes on
        // as the next line.
        line.clear();
        while ((more = static_cast<bool>(in.get(c)))) {
            line += c;
            if (c == '\n' || line.size() == kLineChars) break;
        }
        std::string lower = line;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::size_t name = lower.find("browser.cache.directory");
        if (name == std::string::npos) continue;
        if (name + kValueOffset > line.size()) return {};
        std::size_t end = lower.find("\");", name + kValueOffset);
        if (end == std::string::npos) end = line.size();
        PrefsDirectory found{lower.substr(name + kValueOffset, end - name - kValueOffset),
                             line.substr(name + kValueOffset, end - name - kValueOffset)};
        undouble_backslashes(found.lowered);
        undouble_backslashes(found.asWritten);
        if (found.lowered.size() < 3 || found.lowered.size() > 256) return {};
        return found;
    }
    return {};
}

std::string find_navigator_cache(const std::string& agentKey, const AgentLog& log) {
    std::string version;
    if (GetRegValue(kBrowserKey, "CurrentVersion", version) && version.find("3.") == std::string::npos) {
        // Versions after 3 keep a profile per user.
        const std::string users = std::string(kBrowserKey) + "\\users";
        std::string user, root;
        if (!GetRegValue(users.c_str(), "CurrentUser", user) ||
            !GetRegValue((users + "\\" + user).c_str(), "DirRoot", root)) {
            AGENT_DEBUG(log, "NSCache - no profile directory of the current user");
            return {};
        }
        const std::string profile = settings_path(root);
        const std::string prefs = profile + "/prefs.js";
        return accepted(exists(prefs) ? directory_from_prefs(prefs) : profile + "/Cache");
    }
    std::string cache;
    GetRegValue(agentKey.c_str(), "Cache", cache);
    return settings_path(cache);
}
