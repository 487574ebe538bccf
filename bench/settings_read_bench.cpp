// Cost of reading a setting while the hive file is unchanged (the common
// case: every module reads its settings on every use). Target: well under
// 10 microseconds per read.
#include "platform/registry.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* root_key = "SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5";

// A scratch home with a hive of realistic size: the product's root key, a
// few dozen keys with a handful of values each.
struct ScratchHome {
    std::string dir;
    ScratchHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        setenv("ORVANE_HOME", dir.c_str(), 1);
        plat::HKEY root = nullptr;
        plat::reg_create_key(plat::HKEY_LOCAL_MACHINE, root_key, &root);
        for (int k = 0; k < 40; ++k) {
            plat::HKEY key = nullptr;
            plat::reg_create_key(root, "Agents\\Agent " + std::to_string(k), &key);
            for (int v = 0; v < 6; ++v) {
                std::string text = "value text number " + std::to_string(v);
                plat::reg_set_value(key, "Value" + std::to_string(v), plat::REG_SZ, text.c_str(),
                                    static_cast<std::uint32_t>(text.size() + 1));
            }
            plat::reg_close_key(key);
        }
        plat::HKEY idx = nullptr;
        plat::reg_create_key(root, "Idx", &idx);
        std::string location = "/home/user/.local/share/orvane/index1";
        plat::reg_set_value(idx, "SearchLocation", plat::REG_SZ, location.c_str(),
                            static_cast<std::uint32_t>(location.size() + 1));
        plat::reg_close_key(idx);
        plat::reg_close_key(root);
    }
    ~ScratchHome() { std::filesystem::remove_all(dir); }
};

void BM_QueryOpenKey(benchmark::State& state) {
    ScratchHome home;
    plat::HKEY idx = nullptr;
    plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, std::string(root_key) + "\\Idx", &idx);
    char buffer[256];
    for (auto _ : state) {
        std::uint32_t size = sizeof buffer;
        std::uint32_t type = 0;
        if (plat::reg_query_value(idx, "SearchLocation", &type, buffer, &size) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
    }
    plat::reg_close_key(idx);
}
BENCHMARK(BM_QueryOpenKey);

// Open, read, close: what a typed settings read of the common library does.
void BM_OpenQueryClose(benchmark::State& state) {
    ScratchHome home;
    std::string key_path = std::string(root_key) + "\\Idx";
    char buffer[256];
    for (auto _ : state) {
        plat::HKEY idx = nullptr;
        std::uint32_t size = sizeof buffer;
        if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key_path, &idx) != 0 ||
            plat::reg_query_value(idx, "SearchLocation", nullptr, buffer, &size) != 0)
            state.SkipWithError("read failed");
        plat::reg_close_key(idx);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_OpenQueryClose);

}  // namespace

BENCHMARK_MAIN();
