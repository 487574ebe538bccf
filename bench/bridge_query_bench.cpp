// ksd_query as a whole process: start, search a 20000-document index for a
// two-word query, print the table, exit. Reports the median wall time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "index_builder.h"

extern char** environ;

namespace {

constexpr int kDocuments = 20000;
constexpr int kWordsPerDocument = 120;
constexpr int kVocabulary = 20000;

// A made-up word for every rank of the vocabulary: letters from the rank.
std::string Word(int rank) {
    static const char* const syllables[] = {"ka", "lo", "mi", "ter", "sa", "von", "du", "re", "pa", "ni",
                                            "gol", "be", "ta", "ris", "fu", "an"};
    std::string word;
    int n = rank + 16;
    while (n > 0) {
        word += syllables[n % 16];
        n /= 16;
    }
    return word;
}

// Words drawn with a Zipf-like frequency, as in natural text.
std::vector<testsupport::IndexDocument> Corpus() {
    std::mt19937 random(20250101);
    std::vector<double> weights(kVocabulary);
    for (int i = 0; i < kVocabulary; ++i) weights[i] = 1.0 / (i + 1);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::vector<testsupport::IndexDocument> documents(kDocuments);
    for (int d = 0; d < kDocuments; ++d) {
        testsupport::IndexDocument& document = documents[d];
        document.handle = "/corpus/document" + std::to_string(d) + ".txt";
        document.location = document.handle;
        document.title = Word(pick(random)) + " " + Word(pick(random)) + " " + Word(pick(random));
        for (int w = 0; w < kWordsPerDocument; ++w) document.body += Word(pick(random)) + " ";
        document.text = document.body.substr(0, 80);
        document.time = 800000000 + d * 3600;
    }
    return documents;
}

// A private home holding the index, made once for the program.
const std::string& Home() {
    static const std::string home = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
        setenv("ORVANE_HOME", (dir + "/home").c_str(), 1);
        std::filesystem::create_directories(dir + "/home");
        if (!testsupport::BuildIndex(dir + "/index", Corpus())) throw std::runtime_error("index not built");
        return dir;
    }();
    return home;
}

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

void BM_KsdQueryTwoWords(benchmark::State& state) {
    Home();
    const std::string program = std::string(ORVANE_APPDIR) + "/ksd_query";
    // Two words of middling frequency: hundreds of matching documents.
    const std::vector<std::string> query = {Word(40), Word(90)};
    if (RunQuery(program, query) != 0) {
        state.SkipWithError("ksd_query found nothing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(RunQuery(program, query));
}
BENCHMARK(BM_KsdQueryTwoWords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50)->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
