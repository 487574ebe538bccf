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
    user_ = dir_ + "/user";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(user_);
    const std::pair<const char*, std::string> values[] = {{"ORVANE_HOME", home_},
                                                          {"HOME", user_},
                                                          {"XDG_DATA_HOME", user_ + "/.local/share"},
                                                          {"XDG_CACHE_HOME", user_ + "/.cache"},
                                                          {"XDG_CONFIG_HOME", user_ + "/.config"},
                                                          {"MAIL", user_ + "/spool"}};
    for (const auto& [name, value] : values) {
        const char* previous = std::getenv(name);
        saved_.push_back({name, previous ? previous : "", previous != nullptr});
        setenv(name, value.c_str(), 1);
    }
}

TempHome::~TempHome() {
    for (const Saved& saved : saved_) {
        if (saved.set)
            setenv(saved.name, saved.value.c_str(), 1);
        else
            unsetenv(saved.name);
    }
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
