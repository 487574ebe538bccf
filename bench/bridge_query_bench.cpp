// ksd_query as a whole process: start, search an index of 20000 documents
// for a two-word query, print the table, exit. Reports the median and the
// 90th percentile of the wall time over many runs.
//
//   bench_ksd_query <directory> [documents]      (default 20000)
//
// The directory keeps the settings home and the index, so a second run
// reuses the index.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_generator.h"
#include "installed_corpus.h"

extern char** environ;

namespace {

constexpr int kWarmUp = 5;
constexpr int kRuns = 200;

// Runs ksd_query with its output thrown away; its exit code.
int RunQuery(const std::string& program, std::vector<std::string> args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_ksd_query <directory> [documents]\n");
        return 2;
    }
    const std::string dir = std::filesystem::absolute(argv[1]).string();
    const long documents = argc > 2 ? std::atol(argv[2]) : 20000;
    corpus::use_bench_home(dir);
    if (!corpus::install_with_index(dir, documents)) return 1;

    // Two words of middling frequency: many matches to rank.
    corpus::Generator generator;
    const std::vector<std::string> query = {generator.word(150), generator.word(400)};
    const std::string program = std::string(ORVANE_APPDIR) + "/ksd_query";
    if (RunQuery(program, query) != 0) {
        std::fprintf(stderr, "ksd_query found nothing for \"%s %s\"\n", query[0].c_str(), query[1].c_str());
        return 1;
    }
    for (int i = 0; i < kWarmUp; ++i) RunQuery(program, query);
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        RunQuery(program, query);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("documents          %ld\n", documents);
    std::printf("query              %s %s\n", query[0].c_str(), query[1].c_str());
    std::printf("ksd_query median   %.2f ms\n", times[times.size() / 2]);
    std::printf("ksd_query p90      %.2f ms\n", times[times.size() * 9 / 10]);
    return 0;
}
