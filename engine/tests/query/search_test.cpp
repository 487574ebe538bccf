// The search interface end to end: IdxStartSearch over indexes built
// through the ingestion calls, the result buffer protocol, hit words,
// result codes, and the ranking examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "isrpf.h"
#include "ksd_idxquery.h"
#include "platform/errors.h"
#include "rank_single_term.h"
#include "test_index.h"
#include "wordhash.h"

namespace {

using querytest::test_document;

std::string words(const std::string& word, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += word + " ";
    return out;
}

struct hit {
    std::string name;
    std::int32_t score;
};

class SearchTest : public ::testing::Test {
protected:
    // Every result of a search, fetched with the buffer protocol.
    std::vector<hit> results(void* handle) {
        std::vector<hit> out;
        for (;;) {
            std::uint32_t needed = 0;
            std::uint32_t rc = IdxGetSearchResult(handle, nullptr, 0, &needed);
            if (rc != plat::ERROR_INSUFFICIENT_BUFFER) {
                EXPECT_EQ(rc, plat::ERROR_NO_MORE_ITEMS);
                return out;
            }
            std::vector<unsigned char> buffer(needed);
            auto* record = reinterpret_cast<KSDSEARCHRESULT*>(buffer.data());
            EXPECT_EQ(IdxGetSearchResult(handle, record, needed - 1, &needed), plat::ERROR_INSUFFICIENT_BUFFER);
            EXPECT_EQ(IdxGetSearchResult(handle, record, needed, &needed), 0u);
            out.push_back({querytest::title_of(buffer.data() + KSDSEARCHRESULT_HEADER, needed - KSDSEARCHRESULT_HEADER),
                           record->score});
        }
    }

    // Runs a search to its end: the result code, the total and the results.
    std::uint32_t search(const char* query, const char* ranking, std::vector<hit>* hits = nullptr,
                         std::uint32_t* total = nullptr) {
        void* handle = reinterpret_cast<void*>(1);
        std::uint32_t count = 99;
        const std::uint32_t rc = IdxStartSearch(&handle, query, ranking, &count);
        if (total) *total = count;
        if (rc != 0) {
            EXPECT_EQ(handle, nullptr);
            return rc;
        }
        EXPECT_NE(handle, nullptr);
        if (hits) *hits = results(handle);
        EXPECT_EQ(IdxEndSearch(handle), 0u);
        return rc;
    }

    // A query ranked one way and the other finds the same documents and the
    // same total; the total.
    std::uint32_t expect_same_documents(const char* query, const char* ranking, const char* other) {
        std::vector<hit> by_phrase, by_word;
        std::uint32_t total_phrase = 0, total_word = 0;
        EXPECT_EQ(search(query, ranking, &by_phrase, &total_phrase), 0u) << query;
        EXPECT_EQ(search(query, other, &by_word, &total_word), 0u) << query;
        std::vector<std::string> a, b;
        for (const hit& h : by_phrase) a.push_back(h.name);
        for (const hit& h : by_word) b.push_back(h.name);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << query;
        EXPECT_EQ(total_phrase, total_word) << query;
        return total_phrase;
    }

    std::string names(const std::vector<hit>& hits) {
        std::string out;
        for (const hit& h : hits) out += (out.empty() ? "" : " ") + h.name;
        return out;
    }

    // "common" in 450 documents, 1 to 5 times each, first in two of every
    // three and after 40 other words in the third, flushed 150 documents at
    // a time, with documents without it among them and after them. The
    // results hold 200 documents of the highest score a single word can
    // reach by the 300th.
    void build_common_word_index() {
        std::vector<std::vector<test_document>> batches(4);
        for (int n = 0; n < 450; ++n) {
            std::vector<test_document>& batch = batches[static_cast<std::size_t>(n / 150)];
            const std::string lead = n % 3 == 2 ? words("x", 40) : "";
            batch.push_back({"d" + std::to_string(n), lead + words("common", 1 + n % 5) + "y z"});
            if (n % 4 == 0) batch.push_back({"other" + std::to_string(n), "x y z"});
        }
        for (int n = 0; n < 300; ++n) batches[3].push_back({"after" + std::to_string(n), words("x", 30)});
        index_.build_batches(batches);
        ASSERT_GE(index_.index()->tiers_in_use, 4);
    }

    // The weight of a ranking word: L(maxloc) - L(count).
    std::int32_t weight(std::uint32_t count) { return idxrank_weight(index_.index()->maxloc, count); }

    querytest::test_index index_;
};

TEST_F(SearchTest, QueryWithoutRankingKeepsIndexOrderUnscored) {
    index_.build({{"d1", "red fox"}, {"d2", "blue whale"}, {"d3", "red panda"}});
    std::vector<hit> hits;
    std::uint32_t total = 0;
    EXPECT_EQ(search("red", nullptr, &hits, &total), 0u);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(names(hits), "d3 d1");
    EXPECT_EQ(hits[0].score, 0);
    EXPECT_EQ(search("red", "", &hits), 0u);
    EXPECT_EQ(names(hits), "d3 d1");
}

TEST_F(SearchTest, ResultCodes) {
    index_.build({{"d1", "red fox"}});
    void* handle = nullptr;
    EXPECT_EQ(search("zebra", ""), plat::ERROR_NO_DATA);
    EXPECT_EQ(search(nullptr, "red"), IDX_E_QUERY);
    EXPECT_EQ(search("(red", ""), IDX_E_QUERY);
    EXPECT_EQ(search("", "\"red"), IDX_E_QUERY);
    EXPECT_EQ(search("", "(red and)"), IDX_E_QUERY);
    EXPECT_EQ(search("", ("\"" + std::string(500, 'a') + " b\"").c_str()), IDX_E_TERMLEN);
    EXPECT_EQ(search("", ("\"" + std::string(497, 'a') + " b\"").c_str()), plat::ERROR_NO_DATA);
    EXPECT_EQ(search("", ""), plat::ERROR_NO_DATA);
    EXPECT_EQ(IdxStartSearch(nullptr, "red", "", nullptr), IDX_E_BADARG);

    ASSERT_EQ(IdxStartSearch(&handle, "red", "", nullptr), 0u);
    std::uint32_t needed = 0;
    EXPECT_EQ(IdxGetAtSearchResult(-1, handle, nullptr, 0, &needed), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(IdxGetAtSearchResult(1, handle, nullptr, 0, &needed), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(IdxGetAtSearchResult(0, handle, nullptr, 0, &needed), plat::ERROR_INSUFFICIENT_BUFFER);
    int not_a_search = 0;
    EXPECT_EQ(IdxGetSearchResult(&not_a_search, nullptr, 0, &needed), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(IdxEndSearch(&not_a_search), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(IdxEndSearch(handle), 0u);
    EXPECT_EQ(IdxEndSearch(handle), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(IdxGetSearchResult(handle, nullptr, 0, &needed), plat::ERROR_INVALID_HANDLE);
}

TEST_F(SearchTest, ASecondSearchEndsTheFirst) {
    index_.build({{"d1", "red fox"}, {"d2", "red dog"}});
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(IdxStartSearch(&first, "fox", "", nullptr), 0u);
    ASSERT_EQ(IdxStartSearch(&second, "red", "", nullptr), 0u);
    std::uint32_t needed = 0;
    EXPECT_EQ(IdxGetSearchResult(first, nullptr, 0, &needed), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(IdxEndSearch(first), plat::ERROR_INVALID_HANDLE);
    EXPECT_EQ(names(results(second)), "d2 d1");
    EXPECT_EQ(IdxEndSearch(second), 0u);
}

TEST_F(SearchTest, NoCommittedIndex) {
    void* handle = nullptr;
    EXPECT_EQ(IdxStartSearch(&handle, "red", "", nullptr), IDX_E_NOINDEX);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(SearchTest, ResultRecordCarriesTheStoredData) {
    index_.build({{"d1", "red fox", {}, 866376000}});
    void* handle = nullptr;
    ASSERT_EQ(IdxStartSearch(&handle, "fox", "", nullptr), 0u);
    std::uint32_t needed = 0;
    ASSERT_EQ(IdxGetSearchResult(handle, nullptr, 0, &needed), plat::ERROR_INSUFFICIENT_BUFFER);
    const std::vector<unsigned char> stored = querytest::opaque_for("d1");
    EXPECT_EQ(needed, stored.size() + KSDSEARCHRESULT_HEADER);
    std::vector<unsigned char> buffer(needed);
    auto* record = reinterpret_cast<KSDSEARCHRESULT*>(buffer.data());
    ASSERT_EQ(IdxGetSearchResult(handle, record, needed, &needed), 0u);
    EXPECT_EQ(0, std::memcmp(buffer.data() + KSDSEARCHRESULT_HEADER, stored.data(), stored.size()));
    std::time_t date = record->date;
    std::tm local{};
    localtime_r(&date, &local);
    EXPECT_EQ(local.tm_year, 97);
    EXPECT_EQ(local.tm_mon, 5);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 0);
    EXPECT_EQ(local.tm_min, 0);
    EXPECT_EQ(IdxGetSearchResult(handle, record, needed, &needed), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(IdxGetAtSearchResult(0, handle, record, needed, &needed), 0u);
    EXPECT_EQ(IdxEndSearch(handle), 0u);
}

TEST_F(SearchTest, TwoHundredResultsAtMost) {
    std::vector<test_document> docs;
    for (int i = 0; i < 250; ++i) docs.push_back({"d" + std::to_string(i), "common word " + std::to_string(i)});
    index_.build(docs);
    void* handle = nullptr;
    std::uint32_t total = 0;
    ASSERT_EQ(IdxStartSearch(&handle, "common", "", &total), 0u);
    EXPECT_EQ(total, 250u);
    std::vector<hit> hits = results(handle);
    ASSERT_EQ(hits.size(), 200u);
    // The first 200 in index order, the later document first.
    EXPECT_EQ(hits.front().name, "d199");
    EXPECT_EQ(hits.back().name, "d0");
    std::uint32_t needed = 0;
    EXPECT_EQ(IdxGetAtSearchResult(200, handle, nullptr, 0, &needed), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(IdxGetAtSearchResult(249, handle, nullptr, 0, &needed), plat::ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(IdxEndSearch(handle), 0u);
}

TEST_F(SearchTest, SingleTermScoresByPosition) {
    index_.build({
        {"first8", "apple " + words("x", 50)},
        {"first32", words("x", 10) + "apple " + words("x", 40)},
        {"late", words("x", 40) + "apple " + words("x", 10)},
        {"twice", words("x", 40) + "apple x x apple " + words("x", 10)},
        {"none", words("x", 60)},
    });
    const std::int32_t w = weight(5);
    std::vector<hit> hits;
    std::uint32_t total = 0;
    EXPECT_EQ(search("", "apple", &hits, &total), 0u);
    EXPECT_EQ(total, 4u);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(names(hits), "first8 first32 twice late");
    EXPECT_EQ(hits[0].score, 5 * w);
    EXPECT_EQ(hits[1].score, 4 * w);
    EXPECT_EQ(hits[2].score, w + w / 2);
    EXPECT_EQ(hits[3].score, w);
}

TEST_F(SearchTest, WordFillingNearlyTheWholeIndexFindsItsDocument) {
    // A word repeated through one document among a few small ones. From
    // 65536 repetitions on its count falls on the same step of the log scale
    // as maxloc here (L(65536) = L(65577), L(70000) = L(70041)), one step
    // short of it below.
    for (const int repeats : {65535, 65536, 70000}) {
        std::vector<test_document> docs{{"log", words("repword", repeats)}};
        for (int i = 0; i < 10; ++i) docs.push_back({"other" + std::to_string(i), "alpha beta gamma"});
        index_.build(docs);
        // Ranked alone, and ranked with the word as the query.
        for (const char* query : {"", "repword"}) {
            std::vector<hit> hits;
            std::uint32_t total = 0;
            ASSERT_EQ(search(query, "repword", &hits, &total), 0u) << repeats << " [" << query << "]";
            EXPECT_EQ(total, 1u);
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_EQ(hits[0].name, "log");
            EXPECT_EQ(hits[0].score, 5 * weight(repeats)) << repeats << " [" << query << "]";
            EXPECT_GT(hits[0].score, 0) << repeats << " [" << query << "]";
        }
    }
}

TEST_F(SearchTest, RankingWordAloneCountsEveryDocument) {
    // The 150 documents after the 300th are counted, not estimated from the
    // share of the index passed.
    build_common_word_index();

    std::vector<hit> hits;
    std::uint32_t total = 0;
    ASSERT_EQ(search("", "common", &hits, &total), 0u);
    EXPECT_EQ(total, 450u);
    ASSERT_EQ(hits.size(), 200u);
    for (const hit& h : hits) EXPECT_EQ(h.score, 5 * weight(1350)) << h.name;
    // The query's count agrees.
    EXPECT_EQ(search("common", "", nullptr, &total), 0u);
    EXPECT_EQ(total, 450u);
}

TEST_F(SearchTest, SingleTermPassKeepsWhatThePlainPassKeeps) {
    // The single-term pass stops scoring once no document can enter the
    // results; the plain pass scores every document. They keep the same
    // results in the same order and count the same total; only the hits
    // of the documents not scored go uncounted.
    build_common_word_index();
    wx7_index* index = index_.index();
    const auto run = [&](bool single, idxrank_result* results) {
        isr_ptr word = isrpf_word(index, "common");
        isr_ptr ends = isrpf_word(index, WX7_ENDDOC);
        isr_ptr deleted = isrpf_word(index, WX7_DELETED);
        const idxrank_term term{"common", word.get(), weight(1350)};
        const idxrank_counts counts =
            single ? idxrank_single_term(term, deleted.get(), ends.get(), results)
                   : idxrank_one_pass(nullptr, deleted.get(), ends.get(), {term}, index->maxloc, results,
                                      IDXRANK_TERMS_DRIVE);
        for (isr_ptr* r : {&word, &ends, &deleted}) isr_close_checked(std::move(*r));
        return counts;
    };
    idxrank_result fast[IDXRANK_CAPACITY]{}, plain[IDXRANK_CAPACITY]{};
    const idxrank_counts a = run(true, fast);
    const idxrank_counts b = run(false, plain);
    EXPECT_EQ(a.kept, b.kept);
    EXPECT_EQ(a.total_matches, 450u);
    EXPECT_EQ(b.total_matches, 450u);
    EXPECT_LT(a.total_hits, b.total_hits);
    for (int i = 0; i < IDXRANK_CAPACITY; ++i) {
        EXPECT_EQ(fast[i].score, plain[i].score) << i;
        EXPECT_EQ(fast[i].document, plain[i].document) << i;
    }
}

TEST_F(SearchTest, ProximityBonus) {
    index_.build({
        {"near", words("x", 40) + "alpha x beta " + words("x", 10)},
        {"far", words("x", 40) + "alpha " + words("x", 39) + "beta " + words("x", 10)},
        {"filler", words("alpha", 3) + words("beta", 2)},
    });
    // alpha 5 times, beta 4: with two terms W2 is the lower weight.
    const std::int32_t wa = weight(5), wb = weight(4), w2 = std::min(wa, wb);
    std::vector<hit> hits;
    EXPECT_EQ(search("x", "alpha beta", &hits), 0u);
    ASSERT_EQ(hits.size(), 2u);
    const auto score_of = [&](const std::string& name) {
        for (const hit& h : hits)
            if (h.name == name) return h.score;
        return -1;
    };
    EXPECT_EQ(score_of("far"), wa + wb);
    EXPECT_EQ(score_of("near") - score_of("far"), 16 * w2);
}

TEST_F(SearchTest, HitWords) {
    index_.build({{"d1", "red fox red"}, {"d2", "red dog"}, {"d3", "cat"}});
    void* handle = nullptr;
    ASSERT_EQ(IdxStartSearch(&handle, "", "red fox red zebra \"red fox\" (* or *)", nullptr), 0u);
    std::uint32_t count = 0;
    EXPECT_EQ(IdxSearchEnumHitWords(handle, nullptr, 0, &count), plat::ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(count, 5u);
    std::vector<IDXHITWORDSSTRUCT> terms(count);
    EXPECT_EQ(IdxSearchEnumHitWords(handle, terms.data(), 4, &count), plat::ERROR_INSUFFICIENT_BUFFER);
    ASSERT_EQ(IdxSearchEnumHitWords(handle, terms.data(), count, &count), 0u);
    const struct {
        const char* text;
        std::uint32_t frequency;
        int exact;
        int not_used;
    } expected[] = {
        {"fox", 1, 1, 0}, {"red fox", 1, 1, 0}, {"red", 3, 1, 0}, {"zebra", 0, 1, 1},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(terms[i].text, expected[i].text) << i;
        EXPECT_EQ(terms[i].frequency, expected[i].frequency) << i;
        EXPECT_EQ(terms[i].exact, expected[i].exact) << i;
        EXPECT_EQ(terms[i].notUsed, expected[i].not_used) << i;
    }
    // Every location of the index: as frequent as the index is large.
    EXPECT_EQ(terms[4].text, "* or *");
    EXPECT_EQ(terms[4].notUsed, 1);
    EXPECT_EQ(terms[4].frequency, index_.index()->maxloc);
    EXPECT_EQ(IdxEndSearch(handle), 0u);
}

TEST_F(SearchTest, WildcardAndPhraseTerms) {
    index_.build({{"d1", "apples and pears"}, {"d2", "apple pie"}, {"d3", "pie apple"}});
    std::vector<hit> hits;
    EXPECT_EQ(search("", "appl*", &hits), 0u);
    EXPECT_EQ(hits.size(), 3u);
    EXPECT_EQ(search("", "\"apple pie\"", &hits), 0u);
    EXPECT_EQ(names(hits), "d2");
    EXPECT_EQ(search("pie", "(apple < pie)", &hits), 0u);
    EXPECT_EQ(names(hits).substr(0, 2), "d2");
    EXPECT_EQ(hits[1].score, 0);
}

TEST_F(SearchTest, PhraseTermScoresOnlyWhereThePhraseStands) {
    // Skipped to "mixed", the phrase's search for its next match goes past
    // that document and stops at "alpha" in "decoy", where beta does not
    // follow: "decoy" has no hit of the phrase and keeps score 0.
    index_.build({
        {"outside", "alpha beta"},
        {"mixed", "q alpha x"},
        {"decoy", "q c beta alpha z"},
        {"match", "q alpha beta"},
    });
    std::vector<hit> hits;
    EXPECT_EQ(search("q", "\"alpha beta\"", &hits), 0u);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].name, "match");
    EXPECT_GT(hits[0].score, 0);
    EXPECT_EQ(names(hits), "match decoy mixed");
    EXPECT_EQ(hits[1].score, 0);
    EXPECT_EQ(hits[2].score, 0);
}

TEST_F(SearchTest, QueryPhraseRankedByTheSamePhraseFindsTheSameDocuments) {
    // The query reads the phrase's occurrences from the ranking term's
    // walk; ranked by a plain word, it walks the words itself.
    index_.build({
        {"ends", "q x alpha"},
        {"starts", "beta y alpha"},
        {"twice", "alpha beta alpha beta gamma"},
        {"near", "alpha beta c d gamma"},
        {"far", "alpha beta c d e f g h i j k l m n gamma"},
        {"apart", "alpha q beta gamma"},
    });
    for (const char* query : {"alpha beta", "alpha beta near gamma", "gamma and not alpha beta", "(alpha beta) or q"})
        expect_same_documents(query, "\"alpha beta\" gamma", "gamma q");
}

TEST_F(SearchTest, QueryPhraseWithWordsReadWholeFindsTheSameDocuments) {
    // "alpha beta" stands too often for an exact estimate: its words are
    // read whole and the query reads the occurrences found in them.
    // "zeta the": "the" is far more frequent than "zeta" and stays in the
    // files; the ranking phrase walks the phrase whole and the query reads
    // its occurrences from that walk.
    std::vector<test_document> docs;
    for (int d = 0; d < 120; ++d) {
        std::string text = d % 7 == 3 ? "alpha q beta " : words("alpha beta", 20 + d % 5);
        text += words("the", 70) + (d % 11 == 0 ? "zeta the" : "the zeta");
        docs.push_back({"d" + std::to_string(d), text});
    }
    index_.build(docs);
    const std::pair<const char*, const char*> cases[] = {
        {"alpha beta", "\"alpha beta\" zeta"},
        {"zeta the", "\"zeta the\" q"},
        {"alpha beta and not zeta the", "\"alpha beta\" \"zeta the\""},
    };
    for (const auto& [query, ranking] : cases) EXPECT_GT(expect_same_documents(query, ranking, "q zeta"), 0u) << query;
    // The ranking phrase scores as it does when the query does not name it
    // (its words then walked from the files).
    std::vector<hit> named, unnamed;
    EXPECT_EQ(search("alpha beta", "\"alpha beta\"", &named), 0u);
    EXPECT_EQ(search("alpha and beta", "\"alpha beta\"", &unnamed), 0u);
    ASSERT_FALSE(named.empty());
    for (const hit& h : named) {
        const auto same = std::find_if(unnamed.begin(), unnamed.end(), [&](const hit& u) { return u.name == h.name; });
        ASSERT_NE(same, unnamed.end()) << h.name;
        EXPECT_EQ(same->score, h.score) << h.name;
    }
}

TEST_F(SearchTest, ResultDatesAreLocalMidnights) {
    // Days around changes of the UTC offset, in zones that change at night
    // and at midnight itself (where midnight is missing on one day, or comes
    // twice).
    const char* zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "<-03>3<-02>,M10.3.0/0,M2.3.0/0",
                           "<-03>3<-02>,M10.3.0/0,M2.3.0/1"};
    const int days[][3] = {{2021, 3, 27}, {2021, 3, 28}, {2021, 6, 15}, {2021, 10, 16}, {2021, 10, 17},
                           {2021, 10, 31}, {2021, 12, 1}, {2022, 2, 19}, {2022, 2, 20}};
    const auto local = [](const int* day, int hour) {
        std::tm t{};
        t.tm_year = day[0] - 1900;
        t.tm_mon = day[1] - 1;
        t.tm_mday = day[2];
        t.tm_hour = hour;
        t.tm_isdst = -1;
        return std::mktime(&t);
    };
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        std::vector<test_document> docs;
        for (const auto& day : days) {
            const std::string name = std::to_string(day[0]) + "-" + std::to_string(day[1]) + "-" + std::to_string(day[2]);
            docs.push_back({name, "dated", {}, static_cast<std::int32_t>(local(day, 12))});
        }
        index_.build(docs);
        void* handle = nullptr;
        ASSERT_EQ(IdxStartSearch(&handle, "dated", "", nullptr), 0u);
        std::vector<unsigned char> buffer(4096);
        auto* record = reinterpret_cast<KSDSEARCHRESULT*>(buffer.data());
        std::uint32_t needed = 0;
        // Results come latest document first.
        for (std::size_t i = std::size(days); i-- > 0;) {
            ASSERT_EQ(IdxGetSearchResult(handle, record, 4096, &needed), 0u);
            EXPECT_EQ(record->date, local(days[i], 0)) << zone << " " << days[i][0] << "-" << days[i][1] << "-" << days[i][2];
        }
        EXPECT_EQ(IdxEndSearch(handle), 0u);
    }
    unsetenv("TZ");
    tzset();
}

}  // namespace
