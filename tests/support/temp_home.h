// Test isolation: every test gets its own data home and scratch directory.
#pragma once

#include <string>

namespace testsupport {

// Creates a fresh directory under the system's temporary directory, points
// ORVANE_HOME at <dir>/home for the life of the object, and removes the whole
// tree afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The scratch directory (the home is its "home" sub-directory).
    const std::string& dir() const { return dir_; }
    const std::string& home() const { return home_; }

    // A path inside the scratch directory.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
    std::string home_;
    std::string previous_home_;
    bool had_previous_ = false;
};

// The installation directory of the build under test (ORVANE_APPDIR).
std::string app_dir();

// Writes a file, creating missing parent directories.
void write_file(const std::string& path, const std::string& content);

// Reads a whole file ("" when missing).
std::string read_file(const std::string& path);

}  // namespace testsupport
