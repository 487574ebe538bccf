// The index engine's storage hot paths one at a time, for comparing changes
// to them: the word step into the document list (no flush) and the merge of
// a large slot with a small one (the flush's merge way and every
// propagation step).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corpus_generator.h"
#include "iswf.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "merge.h"

namespace {

// Documents that stay below the flush threshold of 400000 pending words.
constexpr int kDocuments = 900;

class Scratch {
public:
    Scratch() {
        char dir[] = "/tmp/orvane-storage-bench-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        root_ = dir;
        setenv("ORVANE_HOME", (root_ + "/home").c_str(), 1);
        const std::string key = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;
        SetRegValue(key.c_str(), IDX_REG_INDEX_LOCATION, root_ + "/index");
        SetRegValue(key.c_str(), IDX_REG_SEARCH_LOCATION, root_ + "/search");
    }
    ~Scratch() { std::filesystem::remove_all(root_); }
    std::string path(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

std::vector<corpus::Prepared> prepare(corpus::Generator* generator, int documents, long* words) {
    std::vector<corpus::Prepared> docs(static_cast<std::size_t>(documents));
    corpus::Document doc;
    for (auto& d : docs) {
        generator->next(&doc);
        corpus::prepare(doc, &d);
        *words += d.words;
    }
    return docs;
}

// Words handed to IdxDocument* calls per second, into a list that never flushes.
void BM_WordStep(benchmark::State& state) {
    Scratch scratch;
    corpus::Generator generator;
    long words = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<corpus::Prepared> docs = prepare(&generator, kDocuments, &words);
        void* handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
        state.ResumeTiming();
        for (auto& d : docs)
            if (corpus::feed(handle, &d) < 0) state.SkipWithError("feed failed");
        state.PauseTiming();
        IdxClose(handle);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(words);
}

// A postings file of the body words of `documents` documents, their
// locations counted on from *location, all words in one slot.
std::string write_slot(const Scratch& scratch, const std::string& name, corpus::Generator* generator, int documents,
                       std::uint32_t* location) {
    std::map<std::string, std::vector<std::uint32_t>> words;
    corpus::Document doc;
    for (int d = 0; d < documents; ++d) {
        generator->next(&doc);
        for (const auto& word : doc.body) words[word].push_back((*location)++);
        ++*location;
    }
    const std::string paths[4] = {scratch.path(name), scratch.path(name + ".1"), scratch.path(name + ".2"),
                                  scratch.path(name + ".3")};
    wx7_slot_writer* w = wx7_slot_writer_open(paths, WX7_SAMPLE_BUDGET);
    for (const auto& [word, locations] : words) {
        wx7_slot_writer_start(w, word, locations.front());
        wx7_slot_writer_add_many(w, locations.data() + 1, locations.size() - 1, 0);
    }
    wx7_slot_writer_end(w);
    return paths[0];
}

// Bytes of merged postings written per second: a slot of many flushes'
// words merged with one flush's (the flush writer's merge way).
void BM_Merge(benchmark::State& state) {
    Scratch scratch;
    corpus::Generator generator;
    std::uint32_t location = 1;
    const std::string large = write_slot(scratch, "large", &generator, 12 * kDocuments, &location);
    const std::string small = write_slot(scratch, "small", &generator, kDocuments, &location);
    const std::string out[4] = {scratch.path("out"), scratch.path("out.1"), scratch.path("out.2"), scratch.path("out.3")};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        wx7_merge_reader* m = wx7_merge_open({wx7_word_reader_open_path(large), wx7_word_reader_open_path(small)});
        wx7_slot_writer* w = wx7_slot_writer_open(out, WX7_SAMPLE_BUDGET, WX7_SCRATCH);
        wx7_merge_copy(m, w);
        wx7_slot_writer_end(w);
        wx7_merge_close(m);
        bytes += static_cast<std::int64_t>(std::filesystem::file_size(out[0]));
    }
    state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(BM_WordStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
