// The search worker on its own: the request and message hand-over over a
// real index and through a gateway, and the messages of failed searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <deque>
#include <mutex>

#include "gui_fixture.h"
#include "ksd_idxquery.h"
#include "search_thread.h"

namespace {

const GuiTexts kTexts("EN");

// Collects the worker's posted messages like a dialog's queue would.
class Inbox {
public:
    CSearchThread::PostMessage Poster() {
        return [this](std::uint32_t message) {
            std::lock_guard guard(lock_);
            messages_.push_back(message);
            arrived_.notify_all();
        };
    }
    std::uint32_t Next() {
        std::unique_lock guard(lock_);
        arrived_.wait(guard, [this] { return !messages_.empty(); });
        const std::uint32_t message = messages_.front();
        messages_.pop_front();
        return message;
    }

private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<std::uint32_t> messages_;
};

struct Outcome {
    std::uint32_t startStatus = 0;
    std::uint32_t total = 0;
    std::vector<std::string> titles;
    std::vector<std::int32_t> scores;
    std::uint32_t lastStatus = 0;
};

// Runs a search as the status dialog does.
Outcome Search(std::uint32_t source, const std::string& query, const std::string& ranking, const CGateway& gateways) {
    Inbox inbox;
    CSearchThread worker(source, query, ranking, gateways, kTexts, inbox.Poster());
    Outcome outcome;
    worker.Signal(CSearchThread::kStartSearchReq);
    EXPECT_EQ(inbox.Next(), WM_SEARCH_STARTED);
    outcome.startStatus = worker.Status();
    outcome.total = worker.Total();
    while (worker.Status() == 0) {
        worker.Signal(CSearchThread::kGetSearchResultReq);
        EXPECT_EQ(inbox.Next(), WM_SEARCH_FETCHED);
        if (worker.Status() != 0) break;
        const std::unique_ptr<ResultRecord> record = worker.TakeResult();
        EXPECT_EQ(record->Source(), source);
        outcome.titles.emplace_back(record->Title());
        outcome.scores.push_back(record->Score());
    }
    outcome.lastStatus = worker.Status();
    worker.Stop([] {});
    return outcome;
}

class SearchThreadTest : public ::testing::Test {
protected:
    testsupport::TempHome home_;
    testsupport::MessageBoxes boxes_{home_};
};

TEST_F(SearchThreadTest, FetchesEveryResultOfTheLocalIndexInRankOrder) {
    std::vector<testsupport::IndexDocument> documents;
    for (const auto& [title, body] : {std::pair{"one tide", "tide"}, std::pair{"three tides", "tide tide tide"},
                                      std::pair{"no match", "harbour"}, std::pair{"two tides", "tide tide"}}) {
        testsupport::IndexDocument document;
        document.title = title;
        document.body = body;
        document.handle = "text:x";
        documents.push_back(document);
    }
    ASSERT_TRUE(testsupport::BuildIndex(home_.dir(), documents));
    CGateway gateways;
    const Outcome outcome = Search(0, "tide", "tide", gateways);
    EXPECT_EQ(outcome.startStatus, 0u);
    EXPECT_EQ(outcome.total, 3u);
    std::vector<std::string> titles = outcome.titles;
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"one tide", "three tides", "two tides"}));
    EXPECT_TRUE(std::is_sorted(outcome.scores.rbegin(), outcome.scores.rend()));
    EXPECT_EQ(outcome.lastStatus, 259u);
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(SearchThreadTest, GatewayResultsCarryTheGatewayType) {
    testsupport::register_test_gateway();
    CGateway gateways;
    const Outcome outcome = Search(testsupport::kTestGatewayType, "harbour", "harbour", gateways);
    EXPECT_EQ(outcome.total, 3u);
    EXPECT_EQ(outcome.titles.size(), 3u);
    EXPECT_EQ(outcome.lastStatus, 259u);
}

TEST_F(SearchThreadTest, FailedStartsShowTheirMessages) {
    testsupport::register_test_gateway();
    // No index where the settings point.
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\" + IDX_REG_SUBKEY;
    SetRegValue(idx.c_str(), IDX_REG_SEARCH_LOCATION, home_.path("empty"));
    std::filesystem::create_directories(home_.path("empty"));
    CGateway gateways;
    const struct {
        std::uint32_t source;
        const char* query;
        std::uint32_t status;
        const char* message;
    } cases[] = {
        {0, "tide", IDX_E_NOINDEX, "no index has been created"},
        {testsupport::kTestGatewayType, "connectfail", GATEWAY_E_CONNECT, "can not connect to the internet"},
        {testsupport::kTestGatewayType, "timeout", GATEWAY_E_TIMEOUT, "failed to connect to the internet"},
    };
    for (const auto& c : cases) {
        const std::size_t before = boxes_.Texts().size();
        const Outcome outcome = Search(c.source, c.query, "", gateways);
        EXPECT_EQ(outcome.startStatus, c.status) << c.query;
        const std::vector<std::string> texts = boxes_.Texts();
        ASSERT_EQ(texts.size(), before + 1) << c.query;
        EXPECT_NE(texts.back().find(c.message), std::string::npos) << texts.back();
    }
}

TEST_F(SearchThreadTest, UnconfiguredIndexEndsTheSearchQuietly) {
    CGateway gateways;
    const Outcome outcome = Search(0, "tide", "", gateways);
    EXPECT_EQ(outcome.startStatus, 110u);
    EXPECT_TRUE(boxes_.Texts().empty());
}

TEST_F(SearchThreadTest, QuerySyntaxErrorAndUnexpectedCodes) {
    testsupport::IndexDocument document;
    document.title = "tide";
    document.handle = "text:x";
    ASSERT_TRUE(testsupport::BuildIndex(home_.dir(), {document}));
    CGateway gateways;
    Outcome outcome = Search(0, "(tide", "", gateways);
    EXPECT_EQ(outcome.startStatus, IDX_E_QUERY);
    outcome = Search(0, "tide", "\"" + std::string(600, 'x') + "\"", gateways);
    EXPECT_EQ(outcome.startStatus, IDX_E_TERMLEN);
    const std::vector<std::string> texts = boxes_.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("error in the query syntax"), std::string::npos);
    EXPECT_EQ(texts[1], "IdxStartSearch returned unexpected error of e0040202");
    // Nothing matching is no error.
    outcome = Search(0, "nothing", "", gateways);
    EXPECT_EQ(outcome.startStatus, 232u);
    EXPECT_EQ(boxes_.Texts().size(), 2u);
}

TEST_F(SearchThreadTest, EventNamesIdentifyWorkerAndProcess) {
    CGateway gateways;
    Inbox inbox;
    CSearchThread worker(0, "", "", gateways, kTexts, inbox.Poster());
    const std::string& name = worker.EventName(CSearchThread::kGetSearchResultReq);
    EXPECT_EQ(name.rfind("CSearchThread GetSearchResultReq ", 0), 0u) << name;
    EXPECT_NE(worker.EventName(CSearchThread::kStopSearchAck).find("StopSearchAck"), std::string::npos);
    worker.Stop([] {});
}

}  // namespace
