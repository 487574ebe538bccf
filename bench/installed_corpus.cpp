#include "installed_corpus.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "corpus_generator.h"
#include "install_defaults.h"

namespace corpus {

bool install_with_index(const std::string& dir, long documents) {
    const char* home = std::getenv("ORVANE_HOME");
    if (home) std::filesystem::create_directories(home);
    std::filesystem::create_directories(dir + "/documents");
    // The settings of a real installation ("Language", the agents, ...):
    // what a program finds there decides what it loads at start-up.
    std::string problem;
    if (installer::install_defaults(dir + "/documents", &problem) != 0) {
        std::fprintf(stderr, "the installation defaults could not be written: %s\n", problem.c_str());
        return false;
    }
    const std::string marker = dir + "/built-" + std::to_string(documents);
    if (std::filesystem::exists(marker)) return true;
    if (!build_searchable_index(dir, documents)) {
        std::fprintf(stderr, "the index could not be built\n");
        return false;
    }
    if (std::FILE* done = std::fopen(marker.c_str(), "w")) std::fclose(done);
    return true;
}

void use_bench_home(const std::string& dir) {
    setenv("ORVANE_HOME", (dir + "/home").c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR") && std::filesystem::is_directory("/dev/shm")) {
        const std::string runtime = "/dev/shm/orvane-bench-" + std::to_string(geteuid());
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    std::printf("run-time directory %s\n", std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "(/tmp)");
}

}  // namespace corpus
