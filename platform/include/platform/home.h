// Where the installation lives and where its data and run-time objects go.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace plat {

// The installation's data home: settings hives, default index directories.
// $ORVANE_HOME, else $XDG_DATA_HOME/orvane, else ~/.local/share/orvane.
// Read from the environment on every call, so a test may switch homes.
// The directory is created (mode 0700) when missing.
std::string orvane_home();

// The identity of this data home: its real path, so that different
// spellings of one directory meet the same objects (the form
// process_data_home gives another process's home in).
std::string orvane_home_identity();

// The data home of another process of this user, as the environment it was
// started with names it (its real path when that exists); "" when that
// environment cannot be read (another user's process, one that ended, one
// whose program has not started yet).
std::string process_data_home(pid_t pid);

// Directory of the run-time objects of this home (lock files of named
// mutexes, window sockets): short enough for Unix socket paths, private to
// the user, and distinct for every home. Created (mode 0700) when missing.
// Throws FileException (accessDenied) when a directory of that name exists
// but is not ours alone: files planted there could not be trusted.
std::string runtime_dir();

// A name for a system-wide object (POSIX shared memory or semaphore) that is
// private to this home: "/orv-<home hash>-<name with unsafe bytes replaced>".
std::string object_name(std::string_view name);

// The installation directory ("AppPath"): the directory holding the
// platform library, beside which every program, library and plug-in lies.
const std::string& install_dir();

// The user's home directory: $HOME, else the account's home directory.
std::string user_home_dir();

// A per-user XDG base directory: the value of
// `variable` ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", ...) when it is an
// absolute path, otherwise `fallback` (".cache", ".config", ...) below the
// user's home directory. Read from the environment on every call.
std::string xdg_user_dir(const char* variable, std::string_view fallback);

// Full path of the running program file ("" if it cannot be had).
std::string program_path();

}  // namespace plat
