#include "browser_caches.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string_view>

#include "platform/home.h"

namespace {

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Where Firefox keeps profiles.ini, and where the caches of its relative
// profiles go: the classic folder, the XDG folders of newer releases, and the
// snap and flatpak packages' own homes.
struct FirefoxRoot {
    std::string profiles;
    std::string caches;
};

std::vector<FirefoxRoot> firefox_roots() {
    const std::string home = plat::user_home_dir();
    const std::string cache = plat::xdg_user_dir("XDG_CACHE_HOME", ".cache") + "/mozilla/firefox";
    return {
        {home + "/.mozilla/firefox", cache},
        {plat::xdg_user_dir("XDG_CONFIG_HOME", ".config") + "/mozilla/firefox", cache},
        {home + "/snap/firefox/common/.mozilla/firefox", home + "/snap/firefox/common/.cache/mozilla/firefox"},
        {home + "/.var/app/org.mozilla.firefox/.mozilla/firefox",
         home + "/.var/app/org.mozilla.firefox/cache/mozilla/firefox"},
    };
}

struct Profile {
    std::string path;
    bool relative = true;
};

// The [Profile...] sections of profiles.ini.
std::vector<Profile> read_profiles_ini(const std::string& file) {
    std::vector<Profile> profiles;
    std::ifstream in(file);
    std::string line;
    bool inProfile = false;
    while (std::getline(in, line)) {
        const std::string_view text = trim(line);
        if (!text.empty() && text.front() == '[') {
            inProfile = text.substr(0, 8) == "[Profile";
            if (inProfile) profiles.emplace_back();
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inProfile || equals == std::string_view::npos) continue;
        const std::string_view name = trim(text.substr(0, equals));
        const std::string_view value = trim(text.substr(equals + 1));
        if (name == "Path") profiles.back().path = value;
        if (name == "IsRelative") profiles.back().relative = value != "0";
    }
    std::erase_if(profiles, [](const Profile& profile) { return profile.path.empty(); });
    return profiles;
}

// The value of a string preference in one line of a preferences file:
// user_pref("name", "value");  with the value's escapes resolved.
bool pref_string(std::string_view line, std::string_view name, std::string* value) {
    const std::size_t at = line.find("pref(");
    if (at == std::string_view::npos) return false;
    line.remove_prefix(at + 5);
    line = trim(line);
    const std::string quoted = std::string(1, '"').append(name).append(1, '"');
    if (line.substr(0, quoted.size()) != quoted) return false;
    line = trim(line.substr(quoted.size()));
    if (line.empty() || line.front() != ',') return false;
    line = trim(line.substr(1));
    if (line.empty() || line.front() != '"') return false;
    value->clear();
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '"') return true;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        *value += line[i];
    }
    return false;
}

std::string pref_in_file(const std::string& file, std::string_view name) {
    std::ifstream in(file);
    std::string line, value, found;
    while (std::getline(in, line))
        if (pref_string(line, name, &value)) found = value;
    return found;
}

// A folder as one spelling, so that two ways to it list it once.
std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

void add_firefox_caches(std::vector<BrowserCache>& caches) {
    for (const FirefoxRoot& root : firefox_roots()) {
        for (const Profile& profile : read_profiles_ini(root.profiles + "/profiles.ini")) {
            const std::string dir = profile.relative ? root.profiles + "/" + profile.path : profile.path;
            std::string parent = firefox_cache_parent(dir);
            if (parent.empty()) parent = profile.relative ? root.caches + "/" + profile.path : dir;
            const std::string folder = parent + "/cache2";
            caches.push_back({CacheLayout::cache2, folder, folder + "/entries"});
        }
    }
}

// The Chromium family's cache homes below the XDG cache folder; each profile
// ("Default", "Profile 1", ...) has its "Cache" there, with the entry files
// in "Cache_Data" (since 2021) or in "Cache" itself.
void add_chromium_caches(std::vector<BrowserCache>& caches) {
    const std::string base = plat::xdg_user_dir("XDG_CACHE_HOME", ".cache");
    for (const char* browser : {"chromium", "google-chrome", "google-chrome-beta", "google-chrome-unstable",
                                "BraveSoftware/Brave-Browser", "microsoft-edge", "vivaldi"}) {
        const std::string home = base + "/" + browser;
        DIR* dir = opendir(home.c_str());
        if (!dir) continue;
        std::vector<std::string> profiles;
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') profiles.emplace_back(entry->d_name);
        closedir(dir);
        std::sort(profiles.begin(), profiles.end());
        for (const std::string& profile : profiles) {
            const std::string folder = home + "/" + profile + "/Cache";
            const std::string data = folder + "/Cache_Data";
            caches.push_back({CacheLayout::simple, folder, is_directory(data) ? data : folder});
        }
    }
}

}  // namespace

std::string firefox_cache_parent(const std::string& profileDir) {
    constexpr std::string_view kParent = "browser.cache.disk.parent_directory";
    std::string parent = pref_in_file(profileDir + "/user.js", kParent);
    return parent.empty() ? pref_in_file(profileDir + "/prefs.js", kParent) : parent;
}

std::vector<BrowserCache> find_browser_caches() {
    std::vector<BrowserCache> candidates;
    add_firefox_caches(candidates);
    add_chromium_caches(candidates);
    std::vector<BrowserCache> caches;
    std::set<std::string> seen;
    for (BrowserCache& cache : candidates) {
        if (!is_directory(cache.entries) || !seen.insert(real_path(cache.entries)).second) continue;
        caches.push_back(std::move(cache));
    }
    return caches;
}
