// Indexing runs end to end: the test agent's objects, converted by the real
// worker process, broken into words and stored by the real engine, then
// searched.
#include <filesystem>
#include <string>

#include "ksd_cmn.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "program_run.h"
#include "run_fixture.h"

namespace pipeline_test {
namespace {

using IndexRunTest = RunFixture;

// "w<n>" (built by appending: GCC 12 misreads "w" + std::to_string at -O3).
std::string numbered_word(int n) {
    std::string word(1, 'w');
    word += std::to_string(n);
    return word;
}

std::string numbered_words(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += numbered_word(i) + " ";
    return text;
}

TEST_F(IndexRunTest, ARunMakesEveryObjectSearchableWithItsStoredData) {
    AddObject("a.txt",
              "@title: Quarterly report\n@author: Ann Smith\n@location: /docs/a\n@title: Final report\n"
              "The quick brown fox");
    AddObject("b.txt", "@title: Minutes\n@location: /docs/b\nlazy dog sleeps\n");
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(result.objects, 2u);
    EXPECT_EQ(result.words, 7u);  // body words only

    const auto fox = Search("fox");
    ASSERT_EQ(fox.size(), 1u);
    EXPECT_EQ(fox[0].agentType, kType);
    EXPECT_EQ(fox[0].objectHandle, objects_ + "/a.txt" + std::string(1, '\0'));
    EXPECT_EQ(fox[0].title, "Final report");  // the last of two titles
    EXPECT_EQ(fox[0].author, "Ann Smith");
    EXPECT_EQ(fox[0].location, "/docs/a");
    EXPECT_EQ(fox[0].subject, "");
    EXPECT_EQ(fox[0].text, "The quick brown fox");
}

TEST_F(IndexRunTest, AttributesAreFieldsAndKsdaNamesTheAgent) {
    AddObject("a.txt", "@title: Quarterly report\n@author: Ann Smith\nThe quick brown fox\n");
    AddObject("b.txt", "@title: Minutes\nlazy dog\n");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    struct Case {
        const char* query;
        std::size_t hits;
    };
    for (const Case& c : {Case{"title: quarterly", 1}, Case{"author: smith", 1}, Case{"title: fox", 0},
                          Case{"quarterly", 1}, Case{"ksda: xx7", 2}, Case{"ksda: xx8", 0},
                          Case{"ksda: xx7 and lazy", 1}})
        EXPECT_EQ(Search(c.query).size(), c.hits) << c.query;
}

TEST_F(IndexRunTest, WordsSpanningPiecesAreIndexedOnceAndWhole) {
    // About 200000 bytes of distinct words: pieces of 65520 bytes end inside
    // words wherever they end.
    const int count = 25000;
    AddObject("long.txt", numbered_words(1, count));
    const RunResult result = Run();
    EXPECT_EQ(result.words, static_cast<std::uint32_t>(count));
    for (int i : {1, 7440, 7441, 7442, 7443, 14000, 14001, 14002, 21000, count}) {
        const std::string word = numbered_word(i);
        EXPECT_EQ(Search(word).size(), 1u) << word;
    }
}

TEST_F(IndexRunTest, WordsAtTheEdgesOfTheTextAndOverlongWords) {
    const std::string long_word(150, 'q');
    const std::string endless(70000, 'z');
    AddObject("a.txt", "first " + long_word + " last");  // no separator after the last word
    AddObject("b.txt", endless + " afterwards");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    EXPECT_EQ(Search("last").size(), 1u);
    EXPECT_EQ(Search(long_word.substr(0, 99)).size(), 1u);
    // A run of letters longer than a piece does not stop the reading.
    EXPECT_EQ(Search("afterwards").size(), 1u);
}

TEST_F(IndexRunTest, AnAttributeValueContributesItsFirst128Words) {
    AddObject("a.txt", "@keywords: " + numbered_words(1, 200) + "\nbody\n");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    EXPECT_EQ(Search("keywords: w128").size(), 1u);
    EXPECT_EQ(Search("w129").size(), 0u);
}

TEST_F(IndexRunTest, TheSummaryKeepsPrintableTextAndBlanksCarriageReturns) {
    AddObject("a.txt", "Hello,\r\nWorld");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    const auto found = Search("world");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "Hello, World");
}

TEST_F(IndexRunTest, ObjectsWithoutTextOrUnreachableAreNotIndexed) {
    AddObject("a.txt", "@title: Empty\n");
    AddObject("b.txt", "#noopen\nrefused text\n");
    AddObject("c.txt", "kept text\n");
    const RunResult result = Run();
    EXPECT_EQ(result.objects, 1u);
    EXPECT_EQ(Search("title: empty").size(), 0u);
    EXPECT_EQ(Search("refused").size(), 0u);
    EXPECT_EQ(Search("kept").size(), 1u);
}

TEST_F(IndexRunTest, LongObjectHandlesGrowTheBufferAndOverlongOnesAreSkipped) {
    AddObject("a.txt", "#handle 5000\nalpha\n");
    AddObject("b.txt", "#handle 70000\nbravo\n");
    AddObject("c.txt", "charlie\n");
    const RunResult result = Run();
    EXPECT_EQ(result.objects, 2u);
    const auto alpha = Search("alpha");
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(alpha[0].objectHandle.size(), 5000u);
    EXPECT_EQ(Search("bravo").size(), 0u);
    EXPECT_EQ(Search("charlie").size(), 1u);
}

TEST_F(IndexRunTest, StoredDataIsCutToWhatTheEngineKeepsWithTheLocationWhole) {
    AddObject("a.txt", "#handle 30000\n@location: /docs/a\n@title: " + std::string(40000, 't') + "\nalpha beta\n");
    ASSERT_EQ(Run().objects, 1u);
    const auto found = Search("alpha");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].objectHandle.size(), 30000u);
    EXPECT_EQ(found[0].location, "/docs/a");
    // 65535 bytes in all: 28 of header, the handle, five zeros, the location,
    // and what is left for the title; nothing for the summary.
    EXPECT_EQ(found[0].title.size(), KSD_OPAQUE_MAX - 28 - 30000 - 5 - 7);
    EXPECT_EQ(found[0].text, "");
}

TEST_F(IndexRunTest, ARunWithNoEnabledAgentMakesAnEmptyIndexSearchable) {
    AddObject("a.txt", "alpha\n");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    ASSERT_EQ(Search("alpha").size(), 1u);
    SetRegValue((AgentsKeyPath() + "\\Test").c_str(), "Enable", std::uint32_t{0});
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(result.objects, 0u);
    EXPECT_EQ(IdxIndexExists(), 1);
    EXPECT_EQ(Search("alpha").size(), 0u);
}

TEST_F(IndexRunTest, AnUnreachableRootFailsTheRunAndKeepsTheSearchableIndex) {
    AddObject("a.txt", "alpha\n");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    // A second root on a disk that is not mounted any more.
    const std::string gone = home_.path("unmounted/docs");
    std::string root;
    ASSERT_TRUE(CreateNextRootKey((AgentsKeyPath() + "\\Test").c_str(), gone, root));
    AddObject("b.txt", "beta\n");
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::failed);
    EXPECT_NE(result.failure.find("'" + gone + "' cannot be reached"), std::string::npos) << result.failure;
    EXPECT_EQ(Search("alpha").size(), 1u);
    EXPECT_EQ(Search("beta").size(), 0u);
}

TEST_F(IndexRunTest, AnAgentWithoutEnumerationEntriesIndexesNothing) {
    // A third-party agent may leave entries of its table empty.
    const std::string bare = AgentsKeyPath() + "\\Bare";
    SetRegValue(bare.c_str(), "DLL", std::string(BARE_AGENT));
    SetRegValue(bare.c_str(), "Type", std::uint32_t{3});
    SetRegValue(bare.c_str(), "Enable", std::uint32_t{1});
    std::string root;
    ASSERT_TRUE(CreateNextRootKey(bare.c_str(), objects_, root));
    AddObject("a.txt", "alpha\n");
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(result.objects, 1u);
    EXPECT_EQ(Search("alpha").size(), 1u);
}

TEST_F(IndexRunTest, StoppingWithDiscardLeavesTheSearchableIndexUnchanged) {
    AddObject("a.txt", "alpha\n");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;
    std::string searchable;
    GetRegValue(idx.c_str(), IDX_REG_SEARCH_LOCATION, searchable);

    std::filesystem::remove(objects_ + "/a.txt");
    AddObject("b.txt", "bravo\n");
    AddObject("c.txt", "#hang\ncharlie\n");
    AddObject("d.txt", "delta\n");
    CAgent agents;
    agents.Load();
    CWaitingIndexOwner owner;
    CIndex run(owner, agents, words_);
    // Stop once the first object is in: the run is then at the hanging one.
    std::string item;
    std::uint32_t objects = 0;
    std::uint32_t words = 0;
    while (objects == 0 && !owner.WaitEnded(10)) run.GetProgress(&item, &objects, &words);
    run.SetUseResult(0);
    run.RequestStop();
    ReleaseHangingObject();
    run.OnStop();
    ASSERT_TRUE(owner.WaitEnded(kRunLimitMs));
    EXPECT_EQ(run.GetOutcome(), RunOutcome::discarded);
    run.GetProgress(&item, &objects, &words);
    EXPECT_EQ(objects, 1u);  // nothing after the stop

    std::string after;
    GetRegValue(idx.c_str(), IDX_REG_SEARCH_LOCATION, after);
    EXPECT_EQ(after, searchable);
    EXPECT_EQ(Search("alpha").size(), 1u);
    EXPECT_EQ(Search("bravo").size(), 0u);
    EXPECT_EQ(Search("delta").size(), 0u);
}

TEST_F(IndexRunTest, AFileErrorOfTheEngineEndsTheRunWithoutAMessage) {
    AddObject("a.txt", "alpha\n");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    // A build directory that can be neither opened nor created.
    const std::string blocker = home_.path("blocker");
    testsupport::write_file(blocker, "a file, not a directory");
    SetRegValue((std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY).c_str(), IDX_REG_INDEX_LOCATION,
                blocker + "/index");
    const std::string boxes = home_.path("boxes");
    setenv("ORVANE_MSGBOX_RECORD", boxes.c_str(), 1);
    const RunResult result = Run();
    unsetenv("ORVANE_MSGBOX_RECORD");
    EXPECT_EQ(result.outcome, RunOutcome::failed);
    EXPECT_EQ(testsupport::read_file(boxes), "");
    EXPECT_EQ(Search("alpha").size(), 1u);
}

TEST_F(IndexRunTest, AFullDiskFailsTheRunOnStandardErrorAndLeavesTheSearchableIndex) {
    AddObject("a.txt", "alpha\n");
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    AddBulkyObjects();
    const std::string boxes = home_.path("boxes");
    const testsupport::ProgramOutcome harness =
        testsupport::run_program(INDEX_FSIZE_HELPER, {"index_fsize_helper", std::to_string(kBulkyIndexBytes), KSD_INDEXRUN},
                                 home_.dir(), {"ORVANE_MSGBOX_RECORD=" + boxes});
    EXPECT_EQ(harness.code, 1);
    EXPECT_NE(harness.err.find("the index could not be built: insufficient disk space"), std::string::npos)
        << harness.err;
    EXPECT_EQ(testsupport::read_file(boxes), "");  // nobody to ask at a command line
    EXPECT_EQ(Search("alpha").size(), 1u);
    EXPECT_EQ(Search("u1x1").size(), 0u);
}

TEST_F(IndexRunTest, SeveralWorkersBuildTheIndexOfOneByteForByte) {
    // Enough objects to keep every worker busy and to flush more than once
    // (400000 pending words): texts of several pieces, attributes, dates,
    // objects that are not indexed, and a worker that dies on the way.
    for (int i = 0; i < 60; ++i) {
        std::string text = "#date " + std::to_string(86400 * (i + 1)) + "\n@title: Item " + std::to_string(i) + "\n";
        if (i % 7 == 3) text = "#noopen\n";
        if (i == 11) text = "#crash\n";
        if (i % 9 == 5) text += "\n";  // no text
        else text += numbered_words(i * 1000, i * 1000 + (i % 5 == 0 ? 60000 : 900));
        AddObject("o" + std::to_string(100 + i) + ".txt", text);
    }
    SetWorkers(1);
    const RunResult one = Run();
    ASSERT_EQ(one.outcome, RunOutcome::used);
    const auto expected = SearchableIndexFiles();
    for (std::uint32_t workers : {3u, 4u}) {
        SCOPED_TRACE(workers);
        SetWorkers(workers);
        const RunResult several = Run();
        ASSERT_EQ(several.outcome, RunOutcome::used);
        EXPECT_EQ(several.objects, one.objects);
        EXPECT_EQ(several.words, one.words);
        const auto files = SearchableIndexFiles();
        ASSERT_EQ(files.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            const auto found = files.find(name);
            ASSERT_NE(found, files.end()) << name;
            EXPECT_TRUE(found->second == bytes) << name << " differs";
        }
    }
    EXPECT_GT(one.words, 400000u);
}

TEST_F(IndexRunTest, WorkersLeftInThisHomeAreEndedAndThoseOfOtherHomesAreNot) {
    AddObject("a.txt", "alpha\n");
    auto stray = plat::spawn_program("ksd_tconv", {});
    ASSERT_TRUE(stray);
    testsupport::TempHome other;
    setenv("ORVANE_HOME", home_.home().c_str(), 1);  // the test itself stays at home
    const std::vector<std::string> environment = {"ORVANE_HOME=" + other.home()};
    auto neighbour = plat::spawn_program("ksd_tconv", {}, nullptr, &environment);
    ASSERT_TRUE(neighbour);
    ASSERT_EQ(Run().outcome, RunOutcome::used);
    EXPECT_TRUE(stray->wait(10000));
    EXPECT_TRUE(neighbour->running());
    neighbour->kill();
    neighbour->wait(plat::INFINITE);
    EXPECT_EQ(Search("alpha").size(), 1u);
}

}  // namespace
}  // namespace pipeline_test
