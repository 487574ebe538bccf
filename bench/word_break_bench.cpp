// Word breaking over a large realistic text, and a settings read.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ksd_cmn.h"
#include "ksd_words.h"

namespace {

// About 64 MB of prose: words of a mixed vocabulary (accented letters,
// numbers, contractions), punctuation, line ends.
const std::string& sample_text() {
    // Built once by the lambda on the first call and reused afterwards, so BM_NextWord, which
    // calls this before its loop, does not time the generation.
    static const std::string text = [] {
        const std::vector<std::string> vocabulary = {
            "the",      "index",   "search",     "document", "caf\xE9", "na\xEFve",   "\x8Cuvre", "don't",
            "e-mail",   "1997",    "3.14",       "Orvane",   "and",     "of",        "a",        "stra\xDF" "e",
            "results",  "ranked",  "phrase",     "NEAR",     "query",   "attribute", "title",    "author",
            "M\xFCller", "\xC6sop", "conversion", "agent",    "to",      "in",        "is",       "with"};
        const char* separators[] = {" ", " ", " ", " ", ", ", ". ", "; ", "\r\n", " - ", " (", ") "};
        // A fixed seed gives the same text, and so comparable figures, on every run.
        std::mt19937 random(1997);
        std::string out;
        // The loop adds a word and a separator until 64 MiB (67108864 bytes) is reached, so the
        // text ends a few bytes past that size.
        out.reserve(64u << 20);
        while (out.size() < (64u << 20)) {
            out += vocabulary[random() % vocabulary.size()];
            out += separators[random() % std::size(separators)];
        }
        return out;
    }();
    return text;
}

void BM_NextWord(benchmark::State& state) {
    WORDENUM_VECTORS words{};
    if (!GetWordEnumPointers(&words)) {
        state.SkipWithError("no word functions");
        return;
    }
    const std::string& text = sample_text();
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size() + 1;  // the zero ends the last word
    for (auto _ : state) {
        std::uint64_t count = 0;
        const unsigned char* p = begin;
        const unsigned char* start = nullptr;
        std::uint32_t length = 0;
        // Each call scans the remaining bytes, counted up to and including the ending zero, and
        // reports the next word's start and length. p then moves just past that word, so count
        // ends as the number of words, and the loop stops when NextWord returns false.
        while (words.NextWord(p, static_cast<std::uint32_t>(end - p), &start, &length)) {
            ++count;
            p = start + length;
        }
        benchmark::DoNotOptimize(count);
    }
    // Each iteration is credited with text.size() bytes, which leaves out the ending zero that end
    // includes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NextWord)->Unit(benchmark::kMillisecond);

// A settings read as every module does it: open the key, read, close.
void BM_GetRegValue(benchmark::State& state) {
    // A fresh settings home for this benchmark, so the read finds the values written below and
    // nothing left over from earlier runs.
    std::string home = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    setenv("ORVANE_HOME", home.c_str(), 1);
    const std::string key = std::string(KSD_ROOT_KEY) + "\\Idx";
    SetRegValue(key.c_str(), "IndexLocation", std::string("/var/lib/orvane/index1"));
    SetRegValue(key.c_str(), "SearchLocation", std::string("/var/lib/orvane/index0"));
    for (auto _ : state) {
        std::string value;
        // Each iteration opens the key, reads it and closes it inside GetRegValue. DoNotOptimize
        // keeps the result so the call is not dropped.
        benchmark::DoNotOptimize(GetRegValue(key.c_str(), "SearchLocation", value));
    }
    // The error_code form keeps a failed clean-up from throwing out of the benchmark.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
BENCHMARK(BM_GetRegValue);

}  // namespace

BENCHMARK_MAIN();
