// ksd_indexrun: one indexing run from the command line, with the statistics
// printed at the end. It owns the run as the indexer's status window does:
// the agents are loaded once, the run reports its end, and a used index gets
// its statistics stored.
//
//   ksd_indexrun [-debug]
//
// -debug switches on the run's and the engine's diagnostics. Ctrl-C (or
// SIGTERM) stops the run and discards the partial index. Exit codes: 0 when
// the index was made searchable or discarded on request, 1 when the run
// failed (a full disk and exhausted memory included; why goes to standard
// error), 2 for a bad command line or a missing word-breaking set.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "INDEX.h"
#include "run_statistics.h"
#include "waiting_owner.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;

void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-debug") != 0) {
            std::fprintf(stderr, "usage: ksd_indexrun [-debug]\n");
            return 2;
        }
        CIndex::SetDebug(1);
        IdxSetDebug(1);
    }
    WORDENUM_VECTORS words;
    if (!GetWordEnumPointers(&words)) {
        std::fprintf(stderr, "ksd_indexrun: the word-breaking set cannot be loaded\n");
        return 2;
    }

    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    CAgent agents;
    agents.Load();
    CWaitingIndexOwner owner;
    const std::time_t start = std::time(nullptr);
    const auto started = std::chrono::steady_clock::now();
    auto run = std::make_unique<CIndex>(owner, agents, words);
    bool stopped = false;
    while (!owner.WaitEnded(200)) {
        if (g_interrupted && !stopped) {
            stopped = true;
            std::fprintf(stderr, "stopping; the partial index is discarded\n");
            run->SetUseResult(0);
            run->OnStop();
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string item;
    std::uint32_t objects = 0;
    std::uint32_t wordCount = 0;
    run->GetProgress(&item, &objects, &wordCount);
    const RunOutcome outcome = run->GetOutcome();
    const std::string failure = run->GetFailure();
    run.reset();

    if (outcome == RunOutcome::failed) {
        std::fprintf(stderr, "ksd_indexrun: the index could not be built: %s. The index you search is unchanged.\n",
                     failure.c_str());
        return 1;
    }
    if (outcome == RunOutcome::used)
        WriteRunStatistics({RunTimeFromTime(start), RunTimeFromTime(std::time(nullptr)), wordCount, objects});

    static const char* const outcomes[] = {"searchable", "discarded", "failed"};
    std::printf("index: %s\nobjects: %u\nwords: %u\nseconds: %.2f\nobjects per second: %.1f\n",
                outcomes[static_cast<int>(outcome)], objects, wordCount, seconds,
                seconds > 0 ? objects / seconds : 0.0);
    return outcome == RunOutcome::failed ? 1 : 0;
}
