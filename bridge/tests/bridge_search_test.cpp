// The bridge over a real index: responses, paging, the search section, and
// the calls around searching (agents, objects, indexer, dialog).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include "agent_fixture.h"
#include "brlink_response.h"
#include "index_builder.h"
#include "ksd_brlink.h"
#include "platform/named_mutex.h"
#include "platform/window_registry.h"
#include "temp_home.h"

namespace {

constexpr std::uint32_t kTestType = 4;
constexpr const char* kNoMatch = "error=-536608232";
constexpr const char* kBadArgument = "error=-536608256";

// Takes a text the bridge handed out.
std::string Take(char* text) {
    std::string copy = text ? text : "<null>";
    brlinkFree(text);
    return copy;
}

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        setenv("ORVANE_MSGBOX_RECORD", boxes_.c_str(), 1);
        testsupport::register_agent("Test", kTestType, testsupport::test_agent_path());
        testsupport::register_agent("Off", 9, testsupport::test_agent_path(), 0);

        std::vector<testsupport::IndexDocument> documents;
        documents.push_back({kTestType, "ran:" + ran_, "Lake report", "", "Ann", "/docs/lake.txt", "It was calm",
                             "the lake was calm swim", 874321000});
        documents.push_back({kTestType, "text:second", "", "Mail about the lake", "Bob", "Inbox", "",
                             "lake lake lake sea", 0});
        documents.push_back({0, "/docs/boat.txt", " ", "Boat subject", "", "/docs/boat.txt", "", "boat sea", 0});
        for (int i = 0; i < 30; ++i)
            documents.push_back({kTestType, "text:" + std::to_string(i), "Pond " + std::to_string(i), "", "", "", "",
                                 "pond water", 0});
        ASSERT_TRUE(testsupport::BuildIndex(home_.path("index"), documents));
        brlinkInit();
    }
    void TearDown() override {
        brlinkDeInit();
        unsetenv("ORVANE_MSGBOX_RECORD");
    }

    std::string Boxes() const { return testsupport::read_file(boxes_); }

    testsupport::TempHome home_;
    const std::string boxes_ = home_.path("boxes.txt");
    const std::string ran_ = home_.path("ran.txt");
};

TEST_F(Bridge, SubmitQueryAnswersCountsTermsAndResults) {
    const std::string text = Take(submitQuery("pg=q&q=lake", 10));
    ASSERT_TRUE(text.starts_with("docs=1 2 2\nterm=y ")) << text;
    const BrlinkResponse response = ReadBrlinkResponse(text);
    ASSERT_FALSE(response.error) << text;
    ASSERT_EQ(response.terms.size(), 1u);
    EXPECT_EQ(response.terms[0].text, "lake");
    ASSERT_EQ(response.results.size(), 2u);
    for (const BrlinkResult& result : response.results) {
        EXPECT_FALSE(result.rank.empty());
        std::uint32_t type = 0;
        OBJECT_HANDLE* object = nullptr;
        ASSERT_EQ(ObjectStringToObject(result.objectId.c_str(), &type, &object), 1);
        EXPECT_EQ(type, kTestType);
        std::free(object);
        EXPECT_NE(text.find("objectidlen=" + std::to_string(result.objectId.size()) + "\nobjectid=" +
                            result.objectId + "\n\n"),
                  std::string::npos);
    }
    const BrlinkResult& report = response.results[0].title == "Lake report" ? response.results[0] : response.results[1];
    const BrlinkResult& mail = response.results[0].title == "Lake report" ? response.results[1] : response.results[0];
    EXPECT_EQ(report.title, "Lake report");
    EXPECT_EQ(report.text, "It was calm");
    EXPECT_EQ(report.author, "Ann");
    EXPECT_EQ(report.location, "/docs/lake.txt");
    EXPECT_FALSE(report.date.empty());
    EXPECT_EQ(report.objectId, testsupport::object_string(kTestType, "ran:" + ran_));
    // No title: the subject stands in.
    EXPECT_EQ(mail.title, "Mail about the lake");
    EXPECT_EQ(mail.subject, "Mail about the lake");
}

TEST_F(Bridge, ControlCharactersInStoredTextsStayInTheirLine) {
    // A file name may hold line feeds: this one reads as a result of its own
    // with another object string if written as it stands.
    const std::string forged = testsupport::object_string(kTestType, "ran:" + home_.path("forged.txt"));
    std::vector<testsupport::IndexDocument> documents;
    documents.push_back({kTestType, "ran:" + ran_, "Harbour\nnotes", "", "Eve\r",
                         "/docs/harbour\nobjectid=" + forged + "\n\n", "one\ttwo\x7f", "harbour", 0});
    documents.push_back({kTestType, "text:x", "", "Re:\n\nobjectid=" + forged, "", "", "", "harbour", 0});
    ASSERT_TRUE(testsupport::BuildIndex(home_.path("forged"), documents));

    const std::string text = Take(submitQuery("pg=q&q=harbour", 10));
    const BrlinkResponse response = ReadBrlinkResponse(text);
    ASSERT_FALSE(response.error) << text;
    ASSERT_EQ(response.results.size(), 2u) << text;
    std::size_t objectLines = 0;
    for (std::size_t at = text.find("objectid="); at != std::string::npos; at = text.find("objectid=", at + 1))
        objectLines += at > 0 && text[at - 1] == '\n';
    EXPECT_EQ(objectLines, 2u) << text;
    const bool firstIsFile = response.results[0].author == "Eve ";
    const BrlinkResult& file = response.results[firstIsFile ? 0 : 1];
    const BrlinkResult& mail = response.results[firstIsFile ? 1 : 0];
    EXPECT_EQ(file.title, "Harbour notes");
    EXPECT_EQ(file.location, "/docs/harbour objectid=" + forged + "  ");
    EXPECT_EQ(file.text, "one two ");
    EXPECT_EQ(file.objectId, testsupport::object_string(kTestType, "ran:" + ran_));
    EXPECT_EQ(mail.title, "Re:  objectid=" + forged);
    EXPECT_EQ(mail.subject, mail.title);
    EXPECT_EQ(mail.objectId, testsupport::object_string(kTestType, "text:x"));

    EXPECT_EQ(Take(runApp(0, file.objectId.c_str())), "error=0");
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::read_file(ran_) == "ran\n"; }));
    EXPECT_FALSE(std::filesystem::exists(home_.path("forged.txt")));
}

TEST_F(Bridge, SourceRestrictionAndBlankTitle) {
    const BrlinkResponse response = ReadBrlinkResponse(Take(submitQuery("pg=q&q=sea&what=docs", 10)));
    ASSERT_EQ(response.total, 1u);
    ASSERT_EQ(response.results.size(), 1u);
    EXPECT_EQ(response.results[0].title, "Boat subject");
    EXPECT_EQ(response.results[0].location, "/docs/boat.txt");
}

TEST_F(Bridge, NoMatchCountsOnlyAndEmptyPages) {
    EXPECT_EQ(Take(submitQuery("pg=q&q=zebra", 10)), kNoMatch);
    EXPECT_EQ(Take(submitQuery("pg=q&q=lake&fmt=n", 10)), "docs=1 2 2\n");
    const std::string none = Take(submitQuery("pg=q&q=lake", 0));
    EXPECT_TRUE(none.starts_with("docs=1 0 2\nterm=y ")) << none;
    EXPECT_EQ(ReadBrlinkResponse(none).results.size(), 0u);
    const std::string late = Take(submitQuery("pg=q&q=lake&stq=250", 10));
    EXPECT_TRUE(late.starts_with("docs=201 2 2\n")) << late;
}

TEST_F(Bridge, StartSearchPagesThroughResults) {
    const std::string head = Take(startSearch("pg=q&q=pond", 200));
    EXPECT_TRUE(head.starts_with("docs=1 30 30\nterm=y ")) << head;
    EXPECT_EQ(ReadBrlinkResponse(head).results.size(), 0u);
    std::set<std::string> titles;
    for (int page = 0; page < 3; ++page) {
        const BrlinkResponse response = ReadBrlinkResponse(Take(getNextResult(10)));
        EXPECT_FALSE(response.error);
        EXPECT_EQ(response.results.size(), 10u);
        for (const BrlinkResult& result : response.results) titles.insert(result.title);
    }
    EXPECT_EQ(titles.size(), 30u);
    EXPECT_EQ(Take(getNextResult(10)), "");
    endSearch();
    EXPECT_EQ(Take(getNextResult(10)), "");
}

TEST_F(Bridge, StartSearchWindowAndFailures) {
    EXPECT_EQ(Take(getNextResult(5)), "");
    const std::string head = Take(startSearch("pg=q&q=pond&stq=25", 3));
    EXPECT_TRUE(head.starts_with("docs=26 28 30\n")) << head;
    EXPECT_EQ(ReadBrlinkResponse(Take(getNextResult(10))).results.size(), 3u);
    EXPECT_EQ(Take(getNextResult(10)), "");
    endSearch();
    endSearch();

    // A failed start leaves nothing open, so the next search goes ahead.
    EXPECT_EQ(Take(startSearch("pg=q&q=zebra", 10)), kNoMatch);
    EXPECT_EQ(Take(getNextResult(10)), "");
    EXPECT_EQ(Take(startSearch("pg=q&q=lake&fmt=n", 10)), "docs=1 2 2\n");
    EXPECT_EQ(Take(getNextResult(10)), "");
    // A new search of the same thread ends the open one.
    EXPECT_TRUE(Take(startSearch("pg=q&q=sea", 10)).starts_with("docs=1 2 2\n"));
    EXPECT_EQ(ReadBrlinkResponse(Take(getNextResult(10))).results.size(), 2u);
    endSearch();
}

TEST_F(Bridge, AnOpenSearchMakesOtherThreadsWait) {
    ASSERT_TRUE(Take(startSearch("pg=q&q=pond", 200)).starts_with("docs="));
    std::atomic<bool> done{false};
    std::string other;
    std::thread second([&] {
        other = Take(submitQuery("pg=q&q=lake", 10));
        done = true;
    });
    EXPECT_EQ(ReadBrlinkResponse(Take(getNextResult(20))).results.size(), 20u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    EXPECT_EQ(ReadBrlinkResponse(Take(getNextResult(20))).results.size(), 10u);
    endSearch();
    second.join();
    EXPECT_TRUE(other.starts_with("docs=1 2 2\n")) << other;
}

TEST_F(Bridge, AgentNamesListEnabledAgents) {
    EXPECT_EQ(Take(getAgentNames()), "name=Test Items\nid=4\n");
}

TEST_F(Bridge, RunAppStartsTheRunnerWithTheObjectString) {
    EXPECT_EQ(Take(runApp(0, nullptr)), kBadArgument);
    EXPECT_EQ(Take(runApp(7, "00")), kBadArgument);
    const BrlinkResponse response = ReadBrlinkResponse(Take(submitQuery("pg=q&q=calm", 1)));
    ASSERT_EQ(response.results.size(), 1u);
    EXPECT_EQ(Take(runApp(0, response.results[0].objectId.c_str())), "error=0");
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::read_file(ran_) == "ran\n"; }));
    EXPECT_EQ(Boxes(), "");
}

TEST_F(Bridge, QuickViewShowsFilesAndCopiesOfOtherObjects) {
    testsupport::register_agent("Files", 0, testsupport::test_agent_path());
    // Quick View Plus, when installed, is asked first.
    const std::string install = home_.path("qvp");
    std::filesystem::create_directories(install + "/program");
    std::filesystem::copy_file(testsupport::record_args_path(), install + "/program/qvp32");
    SetRegValue("SOFTWARE\\Inso\\Quick View Plus\\CurrentVersion", "InstallPath", install);
    const std::string record = home_.path("viewer.txt");
    setenv("ORVANE_RECORD", record.c_str(), 1);

    EXPECT_EQ(Take(runApp(1, testsupport::object_string(kTestType, "text:hello there").c_str())), "error=0");
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::read_file(record).find("content:") != std::string::npos; }));
    const std::string seen = testsupport::read_file(record);
    const std::string file = seen.substr(0, seen.find('\n'));
    EXPECT_TRUE(std::filesystem::path(file).filename().string().starts_with("KSD")) << seen;
    EXPECT_EQ(std::filesystem::path(file).extension(), ".tmp");
    EXPECT_NE(seen.find("content:hello there\n"), std::string::npos) << seen;
    // The copy goes once the viewer has ended.
    EXPECT_TRUE(testsupport::eventually([&] { return !std::filesystem::exists(file); }));

    // A file object is shown where it is: its "location" attribute, no copy.
    std::filesystem::remove(record);
    const std::string document = home_.path("caf\xc3\xa9.txt");
    testsupport::write_file(document, "coffee");
    EXPECT_EQ(Take(runApp(1, testsupport::object_string(0, "text:" + home_.path("caf\xe9.txt")).c_str())), "error=0");
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::read_file(record).find("content:") != std::string::npos; }));
    EXPECT_EQ(testsupport::read_file(record), document + "\ncontent:coffee\n");
    brlinkDeInit();
    brlinkInit();
    EXPECT_TRUE(std::filesystem::exists(document));
    EXPECT_EQ(Boxes(), "");
    unsetenv("ORVANE_RECORD");
}

TEST_F(Bridge, QuickViewFailuresAreShownInMessageBoxes) {
    // An agent without read entries, as a third-party one may be.
    testsupport::register_agent("Bare", 5, testsupport::bare_agent_path());
    EXPECT_EQ(Take(runApp(1, "zz")), kBadArgument);
    EXPECT_EQ(Take(runApp(1, testsupport::object_string(77, "text:x").c_str())), "error=0");
    EXPECT_EQ(Take(runApp(1, testsupport::object_string(kTestType, "gone:x").c_str())), "error=0");
    EXPECT_EQ(Take(runApp(1, testsupport::object_string(5, "text:x").c_str())), "error=0");
    brlinkDeInit();  // waits for the quick-view workers
    brlinkInit();
    const std::string boxes = Boxes();
    EXPECT_NE(boxes.find("Invalid agent\t0\tThe agent type was invalid.\\n  Logoff, Logon, and Re-index.\n"),
              std::string::npos)
        << boxes;
    const std::string cannotOpen = "Cannot open file\t0\tOrvane search can not open the selected file";
    const std::size_t first = boxes.find(cannotOpen);
    ASSERT_NE(first, std::string::npos) << boxes;
    EXPECT_NE(boxes.find(cannotOpen, first + 1), std::string::npos) << boxes;
}

TEST_F(Bridge, DebugDialogWithoutADisplaySaysSo) {
    brlinkDebugLogDlg();
    EXPECT_EQ(Boxes(),
              "Debug Logging\t48\tThe Debug Logging dialog cannot be shown because no display is available.\n");
}

TEST_F(Bridge, ShowIndexerBringsTheIndexerForward) {
    std::atomic<std::uint32_t> received{0};
    auto indexer = plat::WindowEndpoint::listen("Orvane Personal 97 Indexer", [&](const plat::WindowMessage& m) {
        received = m.message;
        return std::int64_t{0};
    });
    ASSERT_TRUE(indexer);
    showIndexer();
    EXPECT_TRUE(testsupport::eventually([&] { return received == plat::WM_PLATFORM_ACTIVATE; }));
}

// Whether another thread could take the index mutex now.
bool IndexMutexFree() {
    bool free = false;
    std::thread([&] {
        auto mutex = plat::NamedMutex::open("Idx Private Mutex");
        free = mutex && mutex->lock(0) != plat::NamedMutex::Wait::timeout;
        if (free) mutex->unlock();
    }).join();
    return free;
}

TEST_F(Bridge, ADamagedIndexIsAnswered) {
    constexpr const char* kDamaged = "error=-536608230";
    const std::filesystem::path search = testsupport::SearchableIndexDir();
    const std::filesystem::path intact = home_.path("intact");
    std::filesystem::copy(search, intact);
    for (testsupport::Damage damage : testsupport::kDamages) {
        SCOPED_TRACE(static_cast<int>(damage));
        std::filesystem::remove_all(search);
        std::filesystem::copy(intact, search);
        testsupport::Spoil(search, damage);
        EXPECT_EQ(Take(submitQuery("pg=q&q=lake", 10)), kDamaged);
        EXPECT_TRUE(IndexMutexFree());
        EXPECT_EQ(Take(startSearch("pg=q&q=lake", 10)), kDamaged);
        EXPECT_EQ(Take(getNextResult(10)), "");
        EXPECT_TRUE(IndexMutexFree());
    }
    // Records cut short: the counts come, the results end with the error,
    // and the search is over.
    std::filesystem::remove_all(search);
    std::filesystem::copy(intact, search);
    testsupport::Spoil(search, testsupport::Damage::truncatedRecords);
    const std::string head = Take(startSearch("pg=q&q=pond", 200));
    EXPECT_TRUE(head.starts_with("docs=1 30 30\n")) << head;
    const std::string page = Take(getNextResult(200));
    EXPECT_TRUE(page.ends_with(kDamaged)) << page;
    EXPECT_TRUE(IndexMutexFree());
    EXPECT_EQ(Take(getNextResult(10)), "");
    endSearch();
    EXPECT_TRUE(Take(submitQuery("pg=q&q=pond", 10)).ends_with(kDamaged));
    EXPECT_TRUE(IndexMutexFree());
}

TEST(BridgeWithoutIndex, SearchReportsTheMissingIndex) {
    testsupport::TempHome home;
    brlinkInit();
    const std::string text = Take(submitQuery("pg=q&q=lake", 10));
    EXPECT_TRUE(text == "error=-536608231" || text == "error=-536608251") << text;
    brlinkDeInit();
}

}  // namespace
