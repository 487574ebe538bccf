// A full indexing run over a generated corpus, timed: the file agent walks
// it, the conversion worker converts it, the engine stores it.
//
//   bench_pipeline [--files N] [--kb SIZE] [--text-only] [--engine] [--keep DIR]
//
// The corpus (N files, 20000 by default, in directories of 500; documents
// of SIZE KB of text on average, 4 by default) is plain text, HTML and PDF in
// the proportions 70:20:10, or text alone with --text-only. Reports files
// per second and megabytes of document text per second (elapsed, and per
// second of CPU of both processes, which work in turn), the CPU time of each
// process, and the peak resident memory of the indexer and of the worker.
//
// --engine then feeds the words of the corpus's plain-text files once more,
// broken as the run breaks them, straight into the Idx calls of a new build
// index, and reports the CPU time of the word breaking and of the Idx calls
// alone: the engine's share of a run.
//
// --keep DIR leaves corpus, settings home and index in DIR. The corpus is
// the same at every run (its files' dates too), so the index files that two
// builds write from it can be compared (diff -r DIR1/home/index DIR2/home/index).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "INDEX.h"
#include "ksd_idx.h"
#include "install_defaults.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "sample_pdf.h"
#include "scratch_home.h"
#include "waiting_owner.h"

namespace {

// Words of a made-up language with a long tail, as documents have.
class Prose {
public:
    explicit Prose(unsigned seed) : random_(seed) {
        static const char* const syllables[] = {"ka", "lo", "mi", "re", "tan", "su", "vo", "ne", "di", "ra",
                                                "pel", "or", "ish", "um", "bri", "sto", "qua", "zen", "ta", "go"};
        for (int i = 0; i < 5000; ++i) {
            std::string word;
            const int parts = 1 + i % 4;
            for (int p = 0; p < parts; ++p) word += syllables[(i * 7 + p * 13 + i / 20) % 20];
            vocabulary_.push_back(word + std::to_string(i % 97));
        }
    }

    // About `bytes` bytes of sentences in lines.
    std::vector<std::string> Lines(std::size_t bytes) {
        std::vector<std::string> lines;
        std::size_t total = 0;
        std::string line;
        while (total < bytes) {
            // Zipf-like: small indexes far more often.
            const double u = std::uniform_real_distribution<double>(0, 1)(random_);
            const auto index = static_cast<std::size_t>(u * u * u * static_cast<double>(vocabulary_.size()));
            line += vocabulary_[index];
            line += ' ';
            if (line.size() > 70) {
                total += line.size() + 1;
                lines.push_back(std::move(line));
                line.clear();
            }
        }
        return lines;
    }

    // Sizes spread around `mean` bytes.
    std::size_t Size(std::size_t mean) {
        return std::uniform_int_distribution<std::size_t>(mean / 4, mean * 7 / 4)(random_);
    }

private:
    std::mt19937 random_;
    std::vector<std::string> vocabulary_;
};

// 1 January 2000, 00:00 UTC.
constexpr time_t kCorpusTime = 946684800;

// Writes the corpus; returns the bytes of document text it holds.
std::uint64_t write_corpus(const std::string& root, int files, std::size_t meanSize, bool textOnly) {
    Prose prose(12345);
    std::uint64_t text = 0;
    for (int i = 0; i < files; ++i) {
        const std::string dir = root + "/d" + std::to_string(i / 500);
        if (i % 500 == 0) std::filesystem::create_directories(dir);
        const std::vector<std::string> lines = prose.Lines(prose.Size(meanSize));
        std::string joined;
        for (const std::string& line : lines) joined += line + "\n";
        text += joined.size();
        const int kind = textOnly ? 0 : i % 10;
        std::ofstream out;
        std::string path;
        if (kind < 7) {
            path = dir + "/doc" + std::to_string(i) + ".txt";
            out.open(path, std::ios::binary);
            out << joined;
        } else if (kind < 9) {
            path = dir + "/page" + std::to_string(i) + ".html";
            out.open(path, std::ios::binary);
            out << "<html><head><title>Page " << i << "</title></head><body>\n";
            for (const std::string& line : lines) out << "<p>" << line << "</p>\n";
            out << "</body></html>\n";
        } else {
            path = dir + "/paper" + std::to_string(i) + ".pdf";
            out.open(path, std::ios::binary);
            std::vector<std::vector<std::string>> pages(1);
            for (const std::string& line : lines) {
                if (pages.back().size() == 50) pages.emplace_back();
                pages.back().push_back(line);
            }
            out << convkit_testkit::make_pdf(pages);
        }
        // Fixed dates: two runs over a corpus of the same size then store the
        // same data, so the index files of two builds can be compared.
        out.close();
        const timespec times[2] = {{kCorpusTime + 3600 * i, 0}, {kCorpusTime + 3600 * i, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return text;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct EngineShare {
    std::uint64_t documents = 0;
    std::uint64_t words = 0;
    double breaking = 0;  // CPU seconds of NextWord and the word items
    double engine = 0;    // CPU seconds inside the Idx calls, the final commit included
};

// Breaks `text` into word items as the run does and hands them on in
// batches of at most 128; returns the number of words.
template <class Batch>
std::uint64_t break_words(const std::string& text, const WORDENUM_VECTORS& words,
                          std::vector<IDXWORDITEMSTRUCT>& items, Batch&& batch) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = at + text.size();
    const unsigned char* word;
    std::uint32_t length;
    std::uint64_t total = 0;
    std::uint32_t count = 0;
    while (words.NextWord(at, static_cast<std::uint32_t>(end - at), &word, &length)) {
        IDXWORDITEMSTRUCT& item = items[count++];
        item.length = std::min<std::uint32_t>(length, 99);
        std::memcpy(item.text, word, item.length);
        item.text[item.length] = '\0';
        at = word + length;
        if (count == items.size()) {
            batch(count);
            total += count;
            count = 0;
        }
    }
    if (count > 0) batch(count);
    return total + count;
}

// The body words of every plain-text file of the corpus, handed to a new
// build index as the run hands them. Every file is broken twice, once
// alone and once with the Idx calls: the difference is the engine's.
EngineShare feed_engine(const std::string& corpus, const WORDENUM_VECTORS& words) {
    EngineShare share;
    void* index = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    if (!index) return share;
    // An opaque record without handle and with empty texts.
    std::vector<unsigned char> opaque(sizeof(KSDOPAQUEDATA) + 5, 0);
    auto* header = reinterpret_cast<KSDOPAQUEDATA*>(opaque.data());
    header->titleLength = header->subjectLength = header->authorLength = header->locationLength =
        header->textLength = 1;
    std::vector<IDXWORDITEMSTRUCT> items(128);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        const double started = thread_cpu_seconds();
        break_words(text, words, items, [](std::uint32_t) {});
        const double broken = thread_cpu_seconds();
        IdxDocumentStart(index, 0, header);
        share.words += break_words(text, words, items, [&](std::uint32_t count) {
            IdxDocumentAddWordStream(index, items.data(), count);
        });
        IdxDocumentEnd(index);
        const double fed = thread_cpu_seconds();
        share.breaking += broken - started;
        share.engine += (fed - broken) - (broken - started);
        ++share.documents;
    }
    const double closing = thread_cpu_seconds();
    IdxClose(index);
    share.engine += thread_cpu_seconds() - closing;
    return share;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 20000;
    std::size_t meanKb = 4;
    bool textOnly = false;
    bool engine = false;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
            files = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--kb") == 0 && i + 1 < argc) {
            meanKb = static_cast<std::size_t>(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--text-only") == 0) {
            textOnly = true;
        } else if (std::strcmp(argv[i], "--engine") == 0) {
            engine = true;
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_pipeline [--files N] [--kb SIZE] [--text-only] [--engine] [--keep DIR]\n");
            return 2;
        }
    }
    const std::string scratch = bench::enter_scratch_home(keep);
    if (scratch.empty()) return 1;
    const std::string corpus = scratch + "/corpus";
    std::filesystem::remove_all(corpus);
    const std::uint64_t textBytes = write_corpus(corpus, files, meanKb * 1024, textOnly);

    std::string problem;
    if (installer::install_defaults(corpus, &problem) != 0) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // The corpus alone: the browser caches of whoever runs this are not measured.
    SetRegValue((AgentsKeyPath() + "\\NSCache").c_str(), "Enable", std::uint32_t{0});
    WORDENUM_VECTORS words;
    if (!GetWordEnumPointers(&words)) return 1;
    CAgent agents;
    agents.Load();

    CWaitingIndexOwner owner;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<CIndex> run = std::make_unique<CIndex>(owner, agents, words);
    while (!owner.WaitEnded(1000)) {
    }
    if (owner.Failure()) std::fprintf(stderr, "failure %u\n", owner.Failure());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string item;
    std::uint32_t objects = 0;
    std::uint32_t wordCount = 0;
    run->GetProgress(&item, &objects, &wordCount);
    const bool used = run->GetOutcome() == RunOutcome::used;
    run.reset();

    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    auto seconds_of = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    // Both processes work in turn, so their CPU time adds up to one core's.
    const double indexerUser = seconds_of(self.ru_utime) - seconds_of(before.ru_utime);
    const double indexerSystem = seconds_of(self.ru_stime) - seconds_of(before.ru_stime);
    const double workerUser = seconds_of(children.ru_utime);
    const double workerSystem = seconds_of(children.ru_stime);
    const double cpuSeconds = indexerUser + indexerSystem + workerUser + workerSystem;
    std::printf("corpus: %d files (%s), %.1f MB of text\n", files, textOnly ? "text" : "text, HTML, PDF",
                static_cast<double>(textBytes) / 1e6);
    std::printf("indexed: %u objects, %u words, index %s\n", objects, wordCount, used ? "searchable" : "NOT USED");
    std::printf("time: %.2f s elapsed, %.2f s of CPU (indexer %.2f s user + %.2f s system, worker %.2f s user + "
                "%.2f s system)\n",
                seconds, cpuSeconds, indexerUser, indexerSystem, workerUser, workerSystem);
    std::printf("files per second: %.0f elapsed, %.0f per CPU second\n", objects / seconds, objects / cpuSeconds);
    std::printf("MB of text per second: %.1f elapsed, %.1f per CPU second\n",
                static_cast<double>(textBytes) / 1e6 / seconds, static_cast<double>(textBytes) / 1e6 / cpuSeconds);
    std::printf("peak memory: indexer %.1f MB, worker %.1f MB\n", self.ru_maxrss / 1024.0,
                children.ru_maxrss / 1024.0);
    if (engine) {
        const EngineShare share = feed_engine(corpus, words);
        std::printf("engine alone, %llu text files: %llu words; breaking %.2f s of CPU, Idx calls %.2f s of CPU "
                    "(%.0f words per CPU second)\n",
                    static_cast<unsigned long long>(share.documents), static_cast<unsigned long long>(share.words),
                    share.breaking, share.engine, static_cast<double>(share.words) / share.engine);
        if (textOnly)
            std::printf("share of the run's CPU: Idx calls %.0f%%, word breaking %.0f%%\n",
                        100 * share.engine / cpuSeconds, 100 * share.breaking / cpuSeconds);
    }
    if (keep.empty()) std::filesystem::remove_all(scratch);
    return used && objects == static_cast<std::uint32_t>(files) ? 0 : 1;
}
