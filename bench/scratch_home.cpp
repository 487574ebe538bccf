/*
 * Points the process's settings home and user home at a scratch directory: the one given, or a new
 * one from mkdtemp, with a "user" subdirectory below which HOME, the XDG variables and MAIL are
 * set.
 */
#include "scratch_home.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace bench {

std::string enter_scratch_home(const std::string& keep) {
    std::string scratch = keep;
    if (scratch.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        // mkdtemp rewrites the X's in place, so pattern then holds the path it made.
        if (!mkdtemp(pattern.data())) return {};
        scratch = pattern;
    }
    std::error_code error;
    std::filesystem::create_directories(scratch + "/user", error);
    if (error) return {};
    const std::string user = scratch + "/user";
    setenv("ORVANE_HOME", (scratch + "/home").c_str(), 1);
    setenv("HOME", user.c_str(), 1);
    setenv("XDG_DATA_HOME", (user + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (user + "/.cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (user + "/.config").c_str(), 1);
    setenv("MAIL", (user + "/spool").c_str(), 1);
    return scratch;
}

}  // namespace bench
