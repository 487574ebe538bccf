// Enumerating a tree of 100000 files through the file agent, loaded with
// CAgent as the indexer loads it, from a warm cache. Target: at least 50000
// files per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ksd_agntload.h"
#include "ksd_cmn.h"

namespace {

constexpr int kDirectories = 1000;
constexpr int kFilesPerDirectory = 100;

// A scratch home with the file agent registered and one root holding the
// tree: 1000 directories in a two-level layout, 100 files each, three of
// every four of an indexed type.
struct Tree {
    std::string dir;
    std::string rootKey;

    Tree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        setenv("ORVANE_HOME", (dir + "/home").c_str(), 1);
        const char* const types[] = {"txt", "doc", "htm", "bin"};
        for (int d = 0; d < kDirectories; ++d) {
            const std::string sub = dir + "/tree/group" + std::to_string(d / 40) + "/dir" + std::to_string(d);
            std::filesystem::create_directories(sub);
            for (int f = 0; f < kFilesPerDirectory; ++f)
                std::ofstream(sub + "/document" + std::to_string(f) + "." + types[f % 4]) << "x";
        }
        const std::string agent = AgentsKeyPath() + "\\File";
        SetRegValue(agent.c_str(), "DLL", std::string("ksd_file"));
        SetRegValue(agent.c_str(), "Type", std::uint32_t{0});
        SetRegValue(agent.c_str(), "Enable", std::uint32_t{1});
        SetRegValue(agent.c_str(), "IndexAll", std::uint32_t{1});
        CreateNextRootKey(agent.c_str(), dir + "/tree", rootKey);
    }
    ~Tree() { std::filesystem::remove_all(dir); }
};

void BM_EnumerateTree(benchmark::State& state) {
    Tree tree;
    CAgent agents;
    if (!agents.Load(0)) {
        state.SkipWithError("the file agent did not load");
        return;
    }
    AGENT_VECTORS* agent = agents.entries[0].vectors;
    std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + 4096);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    std::int64_t files = 0;
    for (auto _ : state) {
        object->length = 4096;
        FINDHANDLE find = 0;
        std::uint32_t result = agent->findFirstObjectHandle(tree.rootKey.c_str(), &find, object);
        while (result == 0) {
            ++files;
            object->length = 4096;
            result = agent->findNextObjectHandle(find, object);
        }
        agent->closeFindObjectHandle(find);
    }
    if (files != static_cast<std::int64_t>(state.iterations()) * kDirectories * kFilesPerDirectory)
        state.SkipWithError("not every file came out");
    state.counters["files_per_second"] = benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnumerateTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
