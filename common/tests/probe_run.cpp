#include "probe_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace probe {

void install(const std::string& path) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(COMMON_PROBE_PATH, path, fs::copy_options::overwrite_existing);
}

std::unique_ptr<plat::Process> start(const std::string& path, const std::vector<std::string>& args,
                                     const std::vector<std::string>& env) {
    std::uint32_t error = 0;
    auto process = plat::spawn_program(path, args, &error, &env);
    EXPECT_TRUE(process) << "cannot start " << path << ": error " << error;
    return process;
}

int run(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    auto process = start(path, args, env);
    int code = -1;
    if (process) {
        EXPECT_TRUE(process->wait(plat::INFINITE, &code));
    }
    return code;
}

}  // namespace probe
