// Query latency benchmark: a synthetic index of at least 50 million words
// (built once and kept in the given directory), then IdxStartSearch, fetching
// every result and IdxEndSearch, many times per kind of query; reports the
// median and the 99th percentile of the wall time, the median of
// IdxStartSearch alone and the median CPU time of the thread.
//
//   bench_query <directory> [words] [kind] [runs]
//
// Default 50000000 words, every kind ("" or "all" for every kind), 300 runs.
// With 0 runs every kind is searched once and its results are listed (total,
// ranking terms, then score, date and a checksum of the stored data per
// result), so that two builds of the engine can be compared by their output.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_generator.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "ksd_idxquery.h"

namespace {

constexpr int kWarmUp = 5;
constexpr int kDefaultRuns = 300;

bool build_index(const std::string& key, long long target) {
    corpus::Generator generator;
    corpus::Document doc;
    void* handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    if (!handle) return false;
    long long words = 0;
    while (words < target) {
        generator.next(&doc);
        const long handed = corpus::add_document(handle, doc);
        if (handed < 0) return false;
        words += handed;
    }
    std::printf("index              %lld words\n", words);
    return IdxClose(handle) && IdxUpdate();
}

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The CPU time of this thread: what a search costs whatever else the
// machine runs.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One search to its end; false when it failed. *started: the time
// IdxStartSearch took.
bool run(const std::string& query, const std::string& ranking, std::uint32_t* found, double* started) {
    void* handle = nullptr;
    std::uint32_t total = 0;
    const auto start = Clock::now();
    const std::uint32_t rc = IdxStartSearch(&handle, query.c_str(), ranking.c_str(), &total);
    *started = ms_since(start);
    *found = total;
    if (rc == 232) return true;
    if (rc != 0) return false;
    std::vector<unsigned char> buffer(4096);
    for (;;) {
        std::uint32_t needed = 0;
        std::uint32_t r = IdxGetSearchResult(handle, reinterpret_cast<KSDSEARCHRESULT*>(buffer.data()),
                                             static_cast<std::uint32_t>(buffer.size()), &needed);
        if (r == 122) {
            buffer.resize(needed);
            continue;
        }
        if (r != 0) break;
    }
    return IdxEndSearch(handle) == 0;
}

// FNV-1a over the stored data of a result.
std::uint64_t checksum(const unsigned char* data, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// One search with every result printed; false when it failed.
bool list(const std::string& name, const std::string& query, const std::string& ranking) {
    void* handle = nullptr;
    std::uint32_t total = 0;
    const std::uint32_t rc = IdxStartSearch(&handle, query.c_str(), ranking.c_str(), &total);
    std::printf("== %s: rc %u total %u\n", name.c_str(), rc, total);
    if (rc == 232) return true;
    if (rc != 0) return false;
    std::uint32_t count = 0;
    IdxSearchEnumHitWords(handle, nullptr, 0, &count);
    std::vector<IDXHITWORDSSTRUCT> terms(count);
    IdxSearchEnumHitWords(handle, terms.data(), count, &count);
    for (const IDXHITWORDSSTRUCT& t : terms)
        std::printf("term %s %u exact %u unused %u\n", t.text.c_str(), t.frequency, t.exact, t.notUsed);
    std::vector<unsigned char> buffer(4096);
    for (int i = 0;; ++i) {
        std::uint32_t needed = 0;
        auto* record = reinterpret_cast<KSDSEARCHRESULT*>(buffer.data());
        const std::uint32_t r = IdxGetSearchResult(handle, record, static_cast<std::uint32_t>(buffer.size()), &needed);
        if (r == 122) {
            buffer.resize(needed);
            --i;
            continue;
        }
        if (r != 0) break;
        const std::size_t n = KsdOpaqueSize(reinterpret_cast<const KSDOPAQUEDATA*>(buffer.data() + KSDSEARCHRESULT_HEADER));
        std::printf("%d %d %d %016llx\n", i, record->score, record->date,
                    static_cast<unsigned long long>(checksum(buffer.data() + KSDSEARCHRESULT_HEADER, n)));
    }
    return IdxEndSearch(handle) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_query <directory> [words] [kind] [runs]\n");
        return 2;
    }
    const std::string root = std::filesystem::absolute(argv[1]).string();
    const long long target = argc > 2 ? std::atoll(argv[2]) : 50000000LL;
    std::string only = argc > 3 ? argv[3] : "";
    if (only == "all") only.clear();
    const int runs = argc > 4 ? std::atoi(argv[4]) : kDefaultRuns;
    std::filesystem::create_directories(root);
    setenv("ORVANE_HOME", (root + "/home").c_str(), 1);
    const std::string key = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;
    const std::string marker = root + "/built-" + std::to_string(target);
    if (!std::filesystem::exists(marker)) {
        SetRegValue(key.c_str(), IDX_REG_INDEX_LOCATION, root + "/a");
        SetRegValue(key.c_str(), IDX_REG_SEARCH_LOCATION, root + "/b");
        if (!build_index(key, target)) {
            std::fprintf(stderr, "building the index failed\n");
            return 1;
        }
        std::FILE* f = std::fopen(marker.c_str(), "w");
        if (f) std::fclose(f);
    }

    corpus::Generator generator;
    auto w = [&](std::uint32_t rank) { return generator.word(rank); };
    const struct {
        const char* name;
        std::string query;
        std::string ranking;
    } kinds[] = {
        {"rare word", w(50000), w(50000)},
        {"common word", w(3), w(3)},
        {"ranking word", "", w(3)},
        {"two-word AND", w(400) + " and " + w(900), w(400) + " " + w(900)},
        {"phrase", w(50) + " " + w(100), "\"" + w(50) + " " + w(100) + "\""},
        {"common phrase", w(10) + " " + w(20), "\"" + w(10) + " " + w(20) + "\""},
        {"NEAR", w(300) + " near " + w(600), w(300) + " " + w(600)},
        {"wildcard", w(700).substr(0, 4) + "*", w(700).substr(0, 4) + "*"},
        {"NOT", w(500) + " and not " + w(50), w(500)},
        {"field", "title: " + w(100), w(100)},
        {"date range", "[1/1/97 - 31/3/97]", ""},
    };
    if (runs <= 0) {
        // More ways through the ranking for the comparison.
        const struct {
            const char* name;
            std::string query;
            std::string ranking;
        } extra[] = {
            {"terms only", "", w(400) + " " + w(900) + " " + w(2000)},
            {"query term", w(300), "(" + w(300) + " near " + w(600) + ") " + w(300)},
            {"unranked", w(400) + " and " + w(900), ""},
            {"three words", w(40) + " and " + w(80) + " and " + w(3000), w(40) + " " + w(80) + " " + w(3000)},
            {"ranked wildcard", w(300), w(700).substr(0, 4) + "* " + w(300)},
        };
        for (const auto& k : kinds)
            if ((only.empty() || only == k.name) && !list(k.name, k.query, k.ranking)) return 1;
        for (const auto& k : extra)
            if ((only.empty() || only == k.name) && !list(k.name, k.query, k.ranking)) return 1;
        return 0;
    }
    std::printf("%-14s %8s %10s %10s %12s %10s  %s\n", "query", "matches", "median ms", "p99 ms", "start median",
                "cpu median", "text");
    for (const auto& k : kinds) {
        if (!only.empty() && only != k.name) continue;
        std::uint32_t found = 0;
        std::vector<double> ms, starts, cpu;
        bool ok = true;
        for (int i = 0; i < kWarmUp + runs && ok; ++i) {
            const auto start = Clock::now();
            const double cpu_start = cpu_ms();
            double started = 0;
            ok = run(k.query, k.ranking, &found, &started);
            const double elapsed = ms_since(start);
            const double used = cpu_ms() - cpu_start;
            if (i >= kWarmUp) {
                ms.push_back(elapsed);
                starts.push_back(started);
                cpu.push_back(used);
            }
        }
        if (!ok) {
            std::printf("%-14s failed: %s\n", k.name, k.query.c_str());
            continue;
        }
        std::sort(ms.begin(), ms.end());
        std::sort(starts.begin(), starts.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("%-14s %8u %10.3f %10.3f %12.3f %10.3f  %s | %s\n", k.name, found, ms[ms.size() / 2],
                    ms[ms.size() * 99 / 100], starts[starts.size() / 2], cpu[cpu.size() / 2], k.query.c_str(),
                    k.ranking.c_str());
    }
    return 0;
}
