// Ingestion benchmark: feeds a synthetic corpus (Zipf words over a 100000-word
// vocabulary, 300-word documents with title and author attributes) through
// the Idx calls into a new build index, with every flush, commit and merge,
// and reports the engine's throughput, the index size per word and the
// process's peak memory.
//
//   bench_ingest [words [keep]]   (default 50000000 words)
//
// With `keep`, the index directory is moved there afterwards, so that the
// files two builds of the engine write can be compared.
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_generator.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"

namespace {

// CPU time of this thread: what the engine costs on one core, whatever else
// the machine runs.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    const long long target = argc > 1 ? std::atoll(argv[1]) : 50000000LL;
    char scratch[] = "/tmp/orvane-ingest-XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    const std::string root = scratch;
    setenv("ORVANE_HOME", (root + "/home").c_str(), 1);
    const std::string index_dir = root + "/index";
    const std::string key = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;
    SetRegValue(key.c_str(), IDX_REG_INDEX_LOCATION, index_dir);
    SetRegValue(key.c_str(), IDX_REG_SEARCH_LOCATION, root + "/search");

    using Clock = std::chrono::steady_clock;
    corpus::Generator generator;
    corpus::Document doc;
    // Documents are prepared a few at a time outside the timed calls, so
    // that neither the corpus nor the clock readings count as engine time,
    // while their word items are still in the cache as an indexer's would be.
    constexpr std::size_t kBatch = 4;
    std::vector<corpus::Prepared> batch(kBatch);
    const auto start = Clock::now();
    Clock::duration engine{};
    double engine_cpu = 0;
    void* handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    if (!handle) return 2;
    long long words = 0, documents = 0;
    while (words < target) {
        std::size_t ready = 0;
        for (long long planned = words; ready < kBatch && planned < target; ++ready) {
            generator.next(&doc);
            corpus::prepare(doc, &batch[ready]);
            planned += batch[ready].words;
        }
        const auto before = Clock::now();
        const double cpu_before = cpu_seconds();
        for (std::size_t i = 0; i < ready; ++i) {
            const long handed = corpus::feed(handle, &batch[i]);
            if (handed < 0) return 3;
            words += handed;
            ++documents;
        }
        engine_cpu += cpu_seconds() - cpu_before;
        engine += Clock::now() - before;
    }
    const auto before_close = Clock::now();
    const double cpu_before_close = cpu_seconds();
    if (!IdxClose(handle)) return 4;
    engine_cpu += cpu_seconds() - cpu_before_close;
    engine += Clock::now() - before_close;
    const double seconds = std::chrono::duration<double>(engine).count();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(index_dir))
        if (entry.is_regular_file()) bytes += entry.file_size();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Bytes the process wrote: flushes, merges and copies together.
    unsigned long long written = 0;
    if (FILE* io = std::fopen("/proc/self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, io))
            if (std::sscanf(line, "wchar: %llu", &written) == 1) break;
        std::fclose(io);
    }

    std::printf("documents          %lld\n", documents);
    std::printf("words              %lld\n", words);
    std::printf("engine time        %.2f s, %.2f s of CPU (wall %.2f s with corpus generation)\n", seconds,
                engine_cpu, wall);
    std::printf("words per second   %.0f (per CPU second %.0f)\n", words / seconds, words / engine_cpu);
    std::printf("index bytes        %ju (%.2f per word)\n", bytes, static_cast<double>(bytes) / words);
    std::printf("bytes written      %llu (%.1f per index byte)\n", written, static_cast<double>(written) / bytes);
    std::printf("peak memory        %.1f MB\n", usage.ru_maxrss / 1024.0);
    if (argc > 2) std::filesystem::copy(index_dir, argv[2], std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(root);
    return 0;
}
