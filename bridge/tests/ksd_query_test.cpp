// ksd_query as a process: its output, exit codes and messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "agent_fixture.h"
#include "index_builder.h"
#include "ksd_cmn.h"
#include "program_run.h"
#include "temp_home.h"

namespace {

using Outcome = testsupport::ProgramOutcome;

constexpr std::int32_t k2023 = 1686830400;  // 15 June 2023, noon UTC

class Query : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        testsupport::register_agent("Test", 4, testsupport::test_agent_path());
    }

    void Index(const std::string& dir = "index") {
        std::vector<testsupport::IndexDocument> documents;
        documents.push_back({4, "ran:" + home_.path("ran.txt"), "Caf\xe9 notes", "", "", "/docs/caf\xe9.txt",
                             "coffee beans roast", "coffee beans roast", k2023});
        documents.push_back({4, "text:x", "Tea notes", "", "", "/docs/tea.txt", "", "tea leaves roast", k2023});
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
        const char* message;  // in standard output or error
    };
    for (const Case& c : std::vector<Case>{
             {{"zebra"}, 1, "No documents match the query."},
             {{"--what", "cache", "roast"}, 1, "No documents match the query."},
             {{"--raw", "zebra"}, 1, "error=-536608232"},
             {{"--from", "not-a-date", "roast"}, 2, "the --from date is not a date"},
             {{"--from", "1&what=mail", "roast"}, 2, "is not a date"},
             {{}, 2, "no query given"},
             {{"--count", "500", "roast"}, 2, "--count takes a number from 0 to 200"},
             {{"--frobnicate", "roast"}, 2, "unknown option --frobnicate"},
             // Rows that do not exist match nothing.
             {{"--first", "3", "roast"}, 1, "there is no result 3; the query matched 2 documents"},
             {{"--raw", "--first", "3", "roast"}, 1, "there is no result 3"},
             {{"--open", "5", "roast"}, 1, "there is no result 5"},
             {{"--first", "201", "roast"}, 2, "--first takes a number from 1 to 200"},
             {{"--open", "201", "roast"}, 2, "--open takes a result number from 1 to 200"},
             {{"--rank", "roast", "roast"}, 2, "--rank goes with --advanced"},
             {{"--json", "-0", "roast"}, 2, "-0 goes with --paths"},
             {{"--advanced", " "}, 2, "--advanced takes an expression"},
             {{"--advanced", "roast AND"}, 2, "the expression is malformed"},
         }) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.code, c.code) << c.message;
        EXPECT_NE((outcome.out + outcome.err).find(c.message), std::string::npos) << outcome.out << outcome.err;
    }
}

TEST_F(Query, QueriesThatCannotFindAnythingAsTypedSaySo) {
    Index();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{"ab*"}, "the wildcard ab* needs at least three letters before '*'"},
             {{"+ro*", "beans"}, "the wildcard ro* needs at least three letters"},
             {{"--advanced", "*ast OR coffee"}, "the wildcard *ast needs at least three letters"},
             {{"--", "-", "+"}, "the query has no words to search for"},
             {{"AND", "or"}, "the query has only operators of the query language"},
             {{"+not"}, "the query has only operators"},
             {{"roast", "title:near"}, "near is an operator of the query language, not a word to find"},
         }) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.code, 2) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.out << outcome.err;
    }
    // Quoted, an operator is a word to find; a long enough wildcard expands.
    EXPECT_EQ(Run({"\"and\""}).code, 1);
    EXPECT_EQ(Run({"roa*"}).code, 0);
}

TEST_F(Query, HelpPrintsTheUsage) {
    for (const char* help : {"-h", "--help"}) {
        const Outcome outcome = Run({help});
        EXPECT_EQ(outcome.code, 0) << help;
        EXPECT_TRUE(outcome.out.starts_with("usage: ksd_query")) << outcome.out;
        EXPECT_NE(outcome.out.find("--advanced"), std::string::npos);
    }
}

TEST_F(Query, ADateRangeRestrictsTheWordsInsteadOfReplacingThem) {
    std::vector<testsupport::IndexDocument> documents;
    documents.push_back({4, "text:a", "New coffee", "", "", "/docs/a.txt", "", "coffee", k2023});
    documents.push_back({4, "text:b", "New tea", "", "", "/docs/b.txt", "", "tea", k2023});
    documents.push_back({4, "text:c", "Old coffee", "", "", "/docs/c.txt", "", "coffee", k2023 - 86400 * 400});
    ASSERT_TRUE(testsupport::BuildIndex(home_.path("index"), documents));
    const Outcome since = Run({"--paths", "--from", "2023-01-01", "coffee"});
    EXPECT_EQ(since.code, 0) << since.err;
    EXPECT_EQ(since.out, "/docs/a.txt\n");
    const Outcome until = Run({"--paths", "--to", "2022-12-31", "coffee", "tea"});
    EXPECT_EQ(until.out, "/docs/c.txt\n");
    // Required words select as they did; the plain words only rank.
    const Outcome required = Run({"--paths", "--from", "2023-01-01", "+tea", "coffee"});
    EXPECT_EQ(required.out, "/docs/b.txt\n");
    EXPECT_EQ(Run({"--from", "2024-01-01", "coffee"}).code, 1);
}

TEST_F(Query, JsonAndPathsForScripts) {
    Index();
    const Outcome json = Run({"--json", "roast"});
    EXPECT_EQ(json.code, 0) << json.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = json.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(json.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 2u) << json.out;
    const std::string& cafe = lines[0].find("Caf") != std::string::npos ? lines[0] : lines[1];
    EXPECT_TRUE(cafe.starts_with("{\"title\":\"Caf\xc3\xa9 notes\",\"location\":\"/docs/caf\xc3\xa9.txt\",\"date\":\"2023-"))
        << cafe;
    EXPECT_NE(cafe.find("\"summary\":\"coffee beans roast\""), std::string::npos) << cafe;
    EXPECT_NE(cafe.find(",\"rank\":"), std::string::npos);
    EXPECT_NE(cafe.find(",\"objectid\":\""), std::string::npos);
    EXPECT_TRUE(cafe.ends_with("}"));
    // No match: standard output stays empty for the script.
    const Outcome none = Run({"--json", "zebra"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.out, "");

    const Outcome paths = Run({"--paths", "coffee"});
    EXPECT_EQ(paths.out, "/docs/caf\xc3\xa9.txt\n");
    const Outcome nul = Run({"-0", "roast"});
    EXPECT_EQ(nul.code, 0);
    EXPECT_EQ(std::count(nul.out.begin(), nul.out.end(), '\0'), 2);
    EXPECT_EQ(nul.out.find('\n'), std::string::npos);
}

TEST_F(Query, FileObjectsGiveThePathTheirHandleHolds) {
    // A name that Windows-1252 cannot spell is stored with '?' in its
    // location; the file agent's handle (type 0) holds the path itself.
    const std::string greek = "/docs/\xce\xb1\xce\xb2.txt";
    std::vector<testsupport::IndexDocument> documents;
    documents.push_back({0, greek, "ab", "", "", "/docs/??.txt", "", "harbour", k2023});
    ASSERT_TRUE(testsupport::BuildIndex(home_.path("index"), documents));
    EXPECT_EQ(Run({"--paths", "harbour"}).out, greek + "\n");
    EXPECT_NE(Run({"--json", "harbour"}).out.find("\"location\":\"" + greek + "\""), std::string::npos);
    EXPECT_NE(Run({"harbour"}).out.find("/docs/??.txt"), std::string::npos);
}

TEST_F(Query, AdvancedExpressionsWithTheirRankingWords) {
    Index();
    const Outcome both = Run({"--paths", "--advanced", "roast AND (coffee OR tea)", "--rank", "tea"});
    EXPECT_EQ(both.code, 0) << both.err;
    EXPECT_EQ(both.out, "/docs/tea.txt\n/docs/caf\xc3\xa9.txt\n");
    // Words after the expression join it; '&' is AND and no request key.
    EXPECT_EQ(Run({"--paths", "--advanced", "roast", "AND", "NOT", "beans"}).out, "/docs/tea.txt\n");
    EXPECT_EQ(Run({"--paths", "--advanced", "roast&what=x OR tea"}).out, "/docs/tea.txt\n");
    EXPECT_EQ(Run({"--paths", "--advanced", "coffee", "--from", "2023-01-01"}).out, "/docs/caf\xc3\xa9.txt\n");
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

TEST_F(Query, WithoutSettingsOrIndexSaysWhatToRun) {
    const Outcome fresh = Run({"roast"});
    EXPECT_EQ(fresh.code, 2);
    EXPECT_NE(fresh.err.find("no settings yet. Choose the folders to index with ksd_setup"), std::string::npos)
        << fresh.err;
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
    SetRegValue(idx.c_str(), "IndexLocation", home_.path("a"));
    SetRegValue(idx.c_str(), "SearchLocation", home_.path("b"));
    const Outcome unbuilt = Run({"roast"});
    EXPECT_EQ(unbuilt.code, 2);
    EXPECT_NE(unbuilt.err.find("there is no index to search yet; build one with the indexer (ksd_tamber -safull)"),
              std::string::npos)
        << unbuilt.err;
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
    EXPECT_EQ(beyond.code, 1);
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
