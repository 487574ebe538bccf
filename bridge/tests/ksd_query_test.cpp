// ksd_query as a process: its output, exit codes and messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "agent_fixture.h"
#include "index_builder.h"
#include "program_run.h"
#include "temp_home.h"

namespace {

using Outcome = testsupport::ProgramOutcome;

class Query : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        testsupport::register_agent("Test", 4, testsupport::test_agent_path());
    }

    void Index(const std::string& dir = "index") {
        std::vector<testsupport::IndexDocument> documents;
        documents.push_back({4, "ran:" + home_.path("ran.txt"), "Caf\xe9 notes", "", "", "/docs/caf\xe9.txt", "",
                             "coffee beans roast", 0});
        documents.push_back({4, "text:x", "Tea notes", "", "", "/docs/tea.txt", "", "tea leaves roast", 0});
        ASSERT_TRUE(testsupport::BuildIndex(home_.path(dir), documents));
    }

    // Runs ksd_query with `args`, as a shell starts it from $PATH: its own
    // name is all argv[0] says.
    Outcome Run(std::vector<std::string> args) {
        args.insert(args.begin(), "ksd_query");
        return testsupport::run_program(testsupport::app_dir() + "/ksd_query", args, home_.dir());
    }

    testsupport::TempHome home_;
};

TEST_F(Query, PrintsARankedTableInUtf8) {
    Index();
    const Outcome outcome = Run({"roast"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Title"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Caf\xc3\xa9 notes"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("/docs/caf\xc3\xa9.txt"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Tea notes"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Results 1-2 of 2."), std::string::npos) << outcome.out;
    // No rows asked for: the counts alone.
    const Outcome counts = Run({"--count", "0", "roast"});
    EXPECT_EQ(counts.code, 0) << counts.err;
    EXPECT_NE(counts.out.find("Results 1-0 of 2."), std::string::npos) << counts.out;
}

TEST_F(Query, RawPrintsTheBridgeLines) {
    Index();
    const Outcome outcome = Run({"--raw", "--count", "1", "+coffee"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("docs=1 1 1\nterm=y ")) << outcome.out;
    EXPECT_NE(outcome.out.find("\ntitle=Caf\xe9 notes\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\nobjectid="), std::string::npos);
}

TEST_F(Query, ExitCodesTellMatchNoMatchAndErrors) {
    Index();
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;  // in standard output (code 1) or error (code 2)
    };
    for (const Case& c : std::vector<Case>{
             {{"zebra"}, 1, "No documents match the query."},
             {{"--what", "cache", "roast"}, 1, "No documents match the query."},
             {{"--raw", "zebra"}, 1, "error=-536608232"},
             {{"+ab*"}, 2, "the query is malformed"},
             {{"--from", "not-a-date", "roast"}, 2, "the --from date is not a date"},
             {{"--from", "1&what=mail", "roast"}, 2, "is not a date"},
             {{}, 2, "no query given"},
             {{"--count", "500", "roast"}, 2, "--count takes a number from 0 to 200"},
             {{"--frobnicate", "roast"}, 2, "unknown option --frobnicate"},
             {{"--first", "3", "roast"}, 2, "there is no result 3; the query matched 2 documents"},
             {{"--raw", "--first", "3", "roast"}, 2, "there is no result 3"},
             {{"--first", "201", "roast"}, 2, "--first takes a number from 1 to 200"},
             {{"--open", "201", "roast"}, 2, "--open takes a result number from 1 to 200"},
         }) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.code, c.code) << c.message;
        EXPECT_NE((c.code == 1 ? outcome.out : outcome.err).find(c.message), std::string::npos)
            << outcome.out << outcome.err;
    }
}

TEST_F(Query, AmpersandInTheQueryStaysInTheQuery) {
    Index();
    // "&what=mail" must not turn into a source restriction (which would
    // match nothing): it stays a ranking phrase.
    const Outcome outcome = Run({"--raw", "+roast", "&what=mail"});
    EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("docs=1 2 2\n")) << outcome.out;
}

TEST_F(Query, NeverLoadsQt) {
    Index();
    setenv("LD_DEBUG", "files", 1);
    const Outcome outcome = Run({"roast"});
    unsetenv("LD_DEBUG");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_NE(outcome.err.find("libc.so"), std::string::npos) << "no loader trace";
    EXPECT_EQ(outcome.err.find("libQt"), std::string::npos);
}

TEST_F(Query, SourceJoinTakesItsWordsFromTheLanguageLibrary) {
    Index();
    // Ranking words alone, restricted to a source, become a selection joined
    // by OR ("AND" in the test language).
    EXPECT_TRUE(Run({"--raw", "--what", "mail", "roast", "coffee"}).out.starts_with("docs=1 2 2\n"));
    testsupport::use_test_language();
    const Outcome outcome = Run({"--raw", "--what", "mail", "roast", "coffee"});
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_TRUE(outcome.out.starts_with("docs=1 1 1\n")) << outcome.out;
}

TEST_F(Query, WithoutAnIndexSaysHowToGetOne) {
    const Outcome outcome = Run({"roast"});
    EXPECT_EQ(outcome.code, 2);
    EXPECT_NE(outcome.err.find("there is no index to search yet"), std::string::npos) << outcome.err;
}

TEST_F(Query, ADamagedIndexIsAnErrorWithItsMessage) {
    for (testsupport::Damage damage : testsupport::kDamages) {
        SCOPED_TRACE(static_cast<int>(damage));
        Index("index" + std::to_string(static_cast<int>(damage)));
        testsupport::Spoil(testsupport::SearchableIndexDir(), damage);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"roast"}, {"--open", "1", "roast"}}) {
            const Outcome outcome = Run(args);
            EXPECT_EQ(outcome.code, 2) << outcome.out << outcome.err;
            EXPECT_NE(outcome.err.find("the index cannot be read"), std::string::npos) << outcome.err;
        }
    }
}

TEST_F(Query, OpenRunsTheNthResultThroughTheRunner) {
    Index();
    const Outcome outcome = Run({"--open", "1", "coffee"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Opening Caf\xc3\xa9 notes"), std::string::npos) << outcome.out;
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::read_file(home_.path("ran.txt")) == "ran\n"; }));
    const Outcome beyond = Run({"--open", "5", "coffee"});
    EXPECT_EQ(beyond.code, 2);
    EXPECT_NE(beyond.err.find("there is no result 5"), std::string::npos) << beyond.err;
}

TEST_F(Query, OpenRunsTheResultWhateverItsFileNameHolds) {
    // A file whose name carries a result of its own with another object.
    const std::string forged = testsupport::object_string(4, "ran:" + home_.path("forged.txt"));
    std::vector<testsupport::IndexDocument> documents;
    documents.push_back({4, "ran:" + home_.path("ran.txt"), "", "", "",
                         "/docs/a\nobjectid=" + forged + "\n\n", "", "harbour", 0});
    ASSERT_TRUE(testsupport::BuildIndex(home_.path("index"), documents));
    const Outcome listed = Run({"harbour"});
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("Results 1-1 of 1."), std::string::npos) << listed.out;
    const Outcome outcome = Run({"--open", "1", "harbour"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::read_file(home_.path("ran.txt")) == "ran\n"; }));
    EXPECT_FALSE(std::filesystem::exists(home_.path("forged.txt")));
}

}  // namespace
