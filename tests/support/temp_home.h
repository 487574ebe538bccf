// Test isolation: every test gets its own data home and scratch directory.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Creates a fresh directory under the system's temporary directory, points
// ORVANE_HOME at <dir>/home for the life of the object, and removes the whole
// tree afterwards. The user's own files (mail, browser caches) stay out of
// sight too: HOME is <dir>/user, XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_CONFIG_HOME its .local/share, .cache and .config, and MAIL (the system
// mailbox) <dir>/user/spool, none of which exists until a test makes it.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The scratch directory (the home is its "home" sub-directory).
    const std::string& dir() const { return dir_; }
    const std::string& home() const { return home_; }
    // The user's home directory while the object lives.
    const std::string& user_home() const { return user_; }

    // A path inside the scratch directory.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };

    std::string dir_;
    std::string home_;
    std::string user_;
    std::vector<Saved> saved_;
};

// The installation directory of the build under test (ORVANE_APPDIR).
std::string app_dir();

// Writes a file, creating missing parent directories.
void write_file(const std::string& path, const std::string& content);

// Reads a whole file ("" when missing).
std::string read_file(const std::string& path);

}  // namespace testsupport
