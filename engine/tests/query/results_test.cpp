// Search results held against a recorded listing: a fixed index of a few
// thousand generated documents (two tiers, several data files' worth of
// records, posting samples) and a set of queries of every kind; the result
// codes, totals, ranking terms, and every result's score, date and document
// must come out exactly as recorded. Changes that only make searching faster
// must leave the listing alone.
//
// QUERY_RESULTS_WRITE=<file> writes the listing there instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ksd_idxquery.h"
#include "platform/errors.h"
#include "test_index.h"

namespace {

// A vocabulary of made-up words from syllables, so that wildcards find
// several words; rank 0 is the most frequent.
std::vector<std::string> vocabulary() {
    const char* syllables[] = {"ka", "lo", "mi", "ter", "san", "vo", "ra", "pel", "dun", "ish", "or", "be"};
    std::vector<std::string> words;
    for (const char* a : syllables)
        for (const char* b : syllables)
            for (const char* c : {"", "n", "st", "ma"}) words.push_back(std::string(a) + b + c);
    return words;
}

// Deterministic numbers (a linear congruential generator), the same on
// every platform.
class numbers {
public:
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state_ >> 33) % bound;
    }

private:
    std::uint64_t state_ = 12345;
};

// A rank skewed towards the frequent words: the smaller of two draws, squared.
std::uint32_t skewed_rank(numbers& n, std::uint32_t size) {
    const std::uint64_t a = n.next(size), b = n.next(size);
    const std::uint64_t m = a < b ? a : b;
    return static_cast<std::uint32_t>(m * m / size);
}

std::vector<querytest::test_document> documents(const std::vector<std::string>& vocab) {
    numbers n;
    const auto size = static_cast<std::uint32_t>(vocab.size());
    std::vector<querytest::test_document> docs;
    for (int d = 0; d < 2700; ++d) {
        std::string body, title;
        const std::uint32_t length = 60 + n.next(200);
        for (std::uint32_t i = 0; i < length; ++i) body += vocab[skewed_rank(n, size)] + " ";
        for (int i = 0; i < 3; ++i) title += vocab[skewed_rank(n, size)] + " ";
        // Dates over about eight years from 1993, in no particular order.
        const std::int32_t time = 725846400 + static_cast<std::int32_t>(n.next(3000)) * 86400;
        docs.push_back({"doc" + std::to_string(d), body, {{"title", title}}, time});
    }
    return docs;
}

std::string listing(const std::vector<std::pair<std::string, std::string>>& searches) {
    std::ostringstream out;
    for (const auto& [query, ranking] : searches) {
        void* handle = nullptr;
        std::uint32_t total = 0;
        const std::uint32_t rc = IdxStartSearch(&handle, query.c_str(), ranking.c_str(), &total);
        out << "== [" << query << "] [" << ranking << "] rc " << rc << " total " << total << "\n";
        if (rc != 0) continue;
        std::uint32_t count = 0;
        IdxSearchEnumHitWords(handle, nullptr, 0, &count);
        std::vector<IDXHITWORDSSTRUCT> terms(count);
        if (count > 0) {
            EXPECT_EQ(IdxSearchEnumHitWords(handle, terms.data(), count, &count), 0u);
        }
        for (const IDXHITWORDSSTRUCT& t : terms)
            out << "term [" << t.text << "] " << t.frequency << " exact " << t.exact << " unused " << t.notUsed << "\n";
        std::vector<unsigned char> buffer(4096);
        auto* record = reinterpret_cast<KSDSEARCHRESULT*>(buffer.data());
        std::uint32_t needed = 0;
        while (IdxGetSearchResult(handle, record, static_cast<std::uint32_t>(buffer.size()), &needed) == 0)
            out << record->score << " " << record->date << " "
                << querytest::title_of(buffer.data() + KSDSEARCHRESULT_HEADER, buffer.size() - KSDSEARCHRESULT_HEADER)
                << "\n";
        EXPECT_EQ(IdxEndSearch(handle), 0u);
    }
    return out.str();
}

TEST(SearchResultsTest, ListingAsRecorded) {
    // Result dates are local midnights: one zone for every run.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::vector<std::string> v = vocabulary();
    querytest::test_index index;
    index.build(documents(v));
    ASSERT_GE(index.index()->tiers_in_use, 2);

    const std::vector<std::pair<std::string, std::string>> searches = {
        {v[300], v[300]},
        {v[1], v[1]},
        {v[40] + " and " + v[90], v[40] + " " + v[90]},
        {v[12] + " " + v[30], "\"" + v[12] + " " + v[30] + "\""},
        {v[2] + " " + v[3], "\"" + v[2] + " " + v[3] + "\""},
        {v[25] + " near " + v[60], v[25] + " " + v[60]},
        {v[25] + " <~ " + v[60], v[60]},
        {"ter*", "ter*"},
        {v[50] + " and not " + v[5], v[50]},
        {"title: " + v[20], v[20]},
        {"title: (" + v[4] + " or " + v[7] + ")", v[4] + " " + v[7]},
        {"[1/1/95 - 31/3/95]", ""},
        {"[1/1/95 - 31/3/95] and " + v[8], v[8]},
        {"", v[40] + " " + v[90] + " " + v[200]},
        {"", v[0] + " " + v[1] + " " + v[2] + " " + v[3]},
        {v[30], "(" + v[30] + " near " + v[60] + ") " + v[30]},
        {v[40] + " and " + v[90], ""},
        {v[6] + " and " + v[16] + " and " + v[150], v[6] + " " + v[16] + " " + v[150]},
        {v[30], "kam* " + v[30]},
        {v[10] + " or " + v[500], v[10] + " " + v[500]},
        {"not " + v[0], v[3]},
        {"", "\"" + v[0] + " " + v[0] + "\""},
    };
    const std::string got = listing(searches);
    if (const char* write = std::getenv("QUERY_RESULTS_WRITE")) {
        std::ofstream(write, std::ios::binary) << got;
        GTEST_SKIP() << "listing written to " << write;
    }
    std::ifstream recorded(QUERY_RESULTS_LISTING, std::ios::binary);
    ASSERT_TRUE(recorded) << QUERY_RESULTS_LISTING;
    std::ostringstream expected;
    expected << recorded.rdbuf();
    // Line by line, so that a difference shows where it starts.
    std::istringstream a(got), b(expected.str());
    std::string line_a, line_b;
    for (int line = 1;; ++line) {
        const bool more_a = static_cast<bool>(std::getline(a, line_a));
        const bool more_b = static_cast<bool>(std::getline(b, line_b));
        ASSERT_EQ(more_a, more_b) << "listing length differs at line " << line;
        if (!more_a) break;
        ASSERT_EQ(line_a, line_b) << "line " << line;
    }
}

}  // namespace
