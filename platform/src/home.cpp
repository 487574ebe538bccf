// The data home, the run-time directory and the names of system-wide objects.
#include "platform/home.h"

#include "name_hash.h"
#include "platform/exceptions.h"
#include "platform/process.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace plat {

namespace {

// Longest run-time directory that still leaves room for a socket file name
// ("/w-<16 hex>.sock") inside sun_path (108 bytes).
constexpr std::size_t max_runtime_dir = 80;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string user_home() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_dir;
    return "/";
}

// mkdir -p with the given mode for every directory it creates.
void make_directories(const std::string& path, mode_t mode) {
    if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return;
    if (errno != ENOENT) return;
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return;
    make_directories(path.substr(0, slash), mode);
    mkdir(path.c_str(), mode);
}

// A directory of run-time objects must be ours alone: anyone able to place
// files there could plant sockets or lock files for our programs to trust.
bool private_directory(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
    if ((info.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

std::string runtime_base() {
    std::string xdg = env("XDG_RUNTIME_DIR");
    if (!xdg.empty() && xdg[0] == '/' && xdg.size() <= max_runtime_dir - 21 && private_directory(xdg)) return xdg;
    std::string fallback = "/tmp/orvane-" + std::to_string(geteuid());
    mkdir(fallback.c_str(), 0700);
    if (!private_directory(fallback)) throw FileException(FileException::accessDenied, EACCES, fallback);
    return fallback;
}

// The data home the variables name: $ORVANE_HOME, else $XDG_DATA_HOME/orvane
// (only when absolute), else <home>/.local/share/orvane; a relative path
// is taken from `cwd`. Normalised, without a trailing '/'.
std::string home_named_by(const std::string& orvane, const std::string& data, const std::string& home,
                          const std::string& cwd) {
    std::filesystem::path path = orvane;
    if (path.empty()) {
        path = (!data.empty() && data[0] == '/') ? std::filesystem::path(data) / "orvane"
                                                 : std::filesystem::path(home) / ".local/share/orvane";
    }
    if (path.is_relative()) path = std::filesystem::path(cwd) / path;
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

void install_dir_anchor() {}

}  // namespace

std::string user_home_dir() { return user_home(); }

std::string xdg_user_dir(const char* variable, std::string_view fallback) {
    std::string value = env(variable);
    if (!value.empty() && value[0] == '/') return value;
    std::string home = user_home();
    if (home.empty() || home.back() != '/') home += '/';
    return home.append(fallback);
}

// Every lock and event name asks for it, so it is kept per thread with the
// home it belongs to.
std::string orvane_home_identity() {
    struct Cached {
        std::string home, identity;
    };
    thread_local Cached cached;
    std::string home = orvane_home();
    if (!cached.identity.empty() && home == cached.home) return cached.identity;
    char resolved[PATH_MAX];
    cached = {home, realpath(home.c_str(), resolved) ? std::string(resolved) : home};
    return cached.identity;
}

std::string orvane_home() {
    // Settings reads ask for the home every time; the answer is kept per
    // thread for as long as the variables it comes from are unchanged.
    struct Cached {
        std::string orvane_home, data_home, home, result;
    };
    thread_local Cached cached;
    std::string orvane = env("ORVANE_HOME");
    std::string data = env("XDG_DATA_HOME");
    std::string home_dir = env("HOME");
    if (!cached.result.empty() && orvane == cached.orvane_home && data == cached.data_home && home_dir == cached.home)
        return cached.result;

    std::string text = home_named_by(orvane, data, user_home(), std::filesystem::current_path().string());
    make_directories(text, 0700);
    cached = {orvane, data, home_dir, text};
    return text;
}

std::string process_data_home(pid_t pid) {
    const std::map<std::string, std::string> environment = process_environment(pid);
    char cwd[PATH_MAX];
    const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), cwd, sizeof cwd - 1);
    // Another user's process, or one that is gone.
    if (environment.empty() || length <= 0) return {};
    const auto value = [&](const char* name) {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    };
    const std::string home = value("HOME");
    const std::string named = home_named_by(value("ORVANE_HOME"), value("XDG_DATA_HOME"),
                                            home.empty() ? user_home() : home, std::string(cwd, length));
    char resolved[PATH_MAX];
    return realpath(named.c_str(), resolved) ? std::string(resolved) : named;
}

std::string runtime_dir() {
    // Kept per thread like the home; one look at the kept directory still
    // notices that it was removed (a cleaner of /tmp) or taken over.
    struct Cached {
        std::string identity, runtime, dir;
    };
    thread_local Cached cached;
    std::string identity = orvane_home_identity();
    std::string runtime = env("XDG_RUNTIME_DIR");
    if (!cached.dir.empty() && identity == cached.identity && runtime == cached.runtime &&
        private_directory(cached.dir))
        return cached.dir;
    std::string dir = runtime_base() + "/orv-" + name_hash_text(identity);
    mkdir(dir.c_str(), 0700);
    if (!private_directory(dir)) throw FileException(FileException::accessDenied, EACCES, dir);
    cached = {identity, runtime, dir};
    return dir;
}

std::string object_name(std::string_view name) {
    // Bytes other than letters, digits, '.' and '-' are written as "_xx" so
    // that distinct names stay distinct.
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "/orv-" + name_hash_text(orvane_home_identity()) + "-";
    for (unsigned char byte : name) {
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                     byte == '.' || byte == '-';
        if (plain) {
            out += static_cast<char>(byte);
        } else {
            out += '_';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    // Object and file names are limited to NAME_MAX (less room for a file
    // suffix); an overlong one keeps its start and ends in the hash of the
    // whole name.
    constexpr std::size_t max_name = NAME_MAX - 15;
    if (out.size() > max_name) out = out.substr(0, max_name - 17) + "~" + name_hash_text(name);
    return out;
}

const std::string& install_dir() {
    static const std::string dir = [] {
        Dl_info info{};
        struct link_map* map = nullptr;
        if (!dladdr1(reinterpret_cast<void*>(&install_dir_anchor), &info, reinterpret_cast<void**>(&map),
                     RTLD_DL_LINKMAP) ||
            !info.dli_fname)
            return std::string(".");
        // Linked into a program, the loader names the program only as its
        // argv[0], which may be a bare name found through $PATH.
        const bool in_program = map && (!map->l_name || !map->l_name[0]);
        const std::string file = in_program ? program_path() : info.dli_fname;
        char resolved[PATH_MAX];
        std::filesystem::path library = realpath(file.c_str(), resolved) ? resolved : file;
        return library.parent_path().string();
    }();
    return dir;
}

std::string program_path() { return process_program(getpid()); }

}  // namespace plat
