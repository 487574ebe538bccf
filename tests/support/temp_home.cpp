#include "temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

TempHome::TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    home_ = dir_ + "/home";
    std::filesystem::create_directories(home_);
    if (const char* previous = std::getenv("ORVANE_HOME")) {
        previous_home_ = previous;
        had_previous_ = true;
    }
    setenv("ORVANE_HOME", home_.c_str(), 1);
}

TempHome::~TempHome() {
    if (had_previous_)
        setenv("ORVANE_HOME", previous_home_.c_str(), 1);
    else
        unsetenv("ORVANE_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string app_dir() {
    const char* dir = std::getenv("ORVANE_APPDIR");
    return dir ? dir : "";
}

void write_file(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testsupport
