// Parsing a settings file as it grows: one key holding many values, or many
// sibling keys. The cost per line stays flat: while a file is parsed, a
// key's names are looked up through a hash, not one by one.
#include <benchmark/benchmark.h>

#include <string>

#include "hive_format.h"

namespace {

std::string hive_file(const std::string& lines) { return "ORVANE REGISTRY 1\n\n" + lines; }

std::string many_values(std::int64_t n) {
    std::string lines = "[SOFTWARE\\Many]\n";
    for (std::int64_t i = 0; i < n; ++i) lines += "\"Value " + std::to_string(i) + "\"=dword:00000001\n";
    return hive_file(lines);
}

std::string many_keys(std::int64_t n) {
    std::string lines;
    for (std::int64_t i = 0; i < n; ++i) lines += "[SOFTWARE\\Many\\Key " + std::to_string(i) + "]\n\"v\"=\"x\"\n";
    return hive_file(lines);
}

void parse(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        std::string problem;
        auto root = plat::hive::parse(file, &problem);
        if (!root) state.SkipWithError(problem.c_str());
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

void BM_ParseManyValues(benchmark::State& state) { parse(state, many_values(state.range(0))); }
void BM_ParseManyKeys(benchmark::State& state) { parse(state, many_keys(state.range(0))); }

BENCHMARK(BM_ParseManyValues)->RangeMultiplier(8)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseManyKeys)->RangeMultiplier(8)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
