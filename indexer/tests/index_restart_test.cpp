// A worker that dies or hangs costs only its object: the next object of that
// worker gets a new one, the other workers go on, and the run's log counts
// the starts, whatever the debug flags. Alone in its program, as it reads
// the program's log.
#include <string>

#include "INDEX.h"
#include "ksd_cmn.h"
#include "run_fixture.h"
#include "tamber_settings.h"

namespace pipeline_test {
namespace {

using IndexRestartTest = RunFixture;

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Whichever workers meet the crash and the hang, each failed worker is
// replaced once, at once.
struct Case {
    std::uint32_t workers;
    std::uint32_t starts;  // the first n, then one per failure
};

TEST_F(IndexRestartTest, AWorkerThatDiesOrHangsCostsOnlyItsObject) {
    AddObject("a.txt", "alpha\n");
    AddObject("b.txt", "#crash\nbravo\n");
    AddObject("c.txt", "charlie\n");
    AddObject("d.txt", "#hang\ndelta\n");
    AddObject("e.txt", "echo\n");
    AddObject("f.txt", "foxtrot\n");
    // Long enough for any healthy answer of a worker on a busy machine; the
    // hanging object waits it out once.
    SetRegValue(TamberKeyPath().c_str(), TAMBER_TCONV_TIMEOUT, std::uint32_t{20000});
    const std::string log = GetLogFilePath();
    for (const Case& c : {Case{1, 3}, Case{2, 4}, Case{3, 5}}) {
        SCOPED_TRACE(c.workers);
        SetWorkers(c.workers);
        const std::size_t before = testsupport::read_file(log).size();
        const RunResult result = Run();

        EXPECT_EQ(result.outcome, RunOutcome::used);
        EXPECT_EQ(result.objects, 4u);
        for (const char* word : {"alpha", "charlie", "echo", "foxtrot"}) EXPECT_EQ(Search(word).size(), 1u) << word;
        for (const char* word : {"bravo", "delta"}) EXPECT_EQ(Search(word).size(), 0u) << word;

        const std::string entries = testsupport::read_file(log).substr(before);
        for (std::uint32_t start = 1; start <= c.starts; ++start)
            EXPECT_EQ(count_of(entries, "Starting tconv for the " + std::to_string(start) + "th time"), 1u)
                << start << entries;
        EXPECT_EQ(count_of(entries, "Starting tconv for the " + std::to_string(c.starts + 1) + "th time"), 0u)
            << entries;
    }
}

}  // namespace
}  // namespace pipeline_test
