// Word readers over a real index with several tiers and posting samples:
// skipping through the samples lands where a plain walk would; word lists
// and counts agree with the documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "isrpf.h"
#include "test_index.h"
#include "test_readers.h"

namespace {

using querytest::drain;

class ReadersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Enough words for two flushes (two tiers), and words frequent
        // enough for posting samples.
        index_ = new querytest::test_index;
        std::vector<querytest::test_document> docs;
        std::mt19937 random(5);
        for (int d = 0; d < 2600; ++d) {
            std::string body;
            for (int i = 0; i < 150; ++i) {
                const int r = static_cast<int>(random() % 1000);
                std::string w = r < 300 ? "common" : r < 400 ? "often" : r < 402 ? "seldom" : "w" + std::to_string(r % 97);
                body += w + " ";
                ++(*counts_)[w];
            }
            docs.push_back({"d" + std::to_string(d), body});
        }
        index_->build(docs);
    }
    static void TearDownTestSuite() {
        delete index_;
        index_ = nullptr;
    }

    static querytest::test_index* index_;
    static std::map<std::string, std::uint32_t>* counts_;
};

querytest::test_index* ReadersTest::index_ = nullptr;
std::map<std::string, std::uint32_t>* ReadersTest::counts_ = new std::map<std::string, std::uint32_t>;

TEST_F(ReadersTest, IndexHasSeveralTiers) { EXPECT_GE(index_->index()->tiers_in_use, 2); }

TEST_F(ReadersTest, SkipLandsWhereAWalkWould) {
    for (const char* word : {"common", "often", "seldom", "w5"}) {
        isr_ptr walk = isrpf_word(index_->index(), word);
        const std::vector<std::uint32_t> all = drain(*walk);
        isr_close(std::move(walk));
        EXPECT_EQ(all.size(), (*counts_)[word]) << word;
        ASSERT_TRUE(std::is_sorted(all.begin(), all.end()));

        std::mt19937 random(9);
        isr_ptr r = isrpf_word(index_->index(), word);
        EXPECT_EQ(r->text, word);
        std::uint32_t target = 1;
        while (!r->at_end()) {
            target += 1 + random() % 20000;
            r->skip_to(target, ISR_NOLIMIT);
            auto expected = std::lower_bound(all.begin(), all.end(), target);
            if (expected == all.end()) {
                EXPECT_TRUE(r->at_end()) << word;
                break;
            }
            ASSERT_EQ(r->loc, *expected) << word << " target " << target;
            const std::uint32_t before = expected == all.begin() ? 0 : *(expected - 1);
            EXPECT_EQ(r->prev_location(), before) << word;
            target = r->loc;
        }
        isr_close(std::move(r));

        // Skips onto every location in turn, across the tier boundaries.
        r = isrpf_word(index_->index(), word);
        for (std::size_t i = 1; i < all.size(); ++i) {
            r->skip_to(all[i], ISR_NOLIMIT);
            ASSERT_EQ(r->loc, all[i]) << word;
            ASSERT_EQ(r->prev_location(), all[i - 1]) << word << " at " << all[i];
        }
        isr_close(std::move(r));
    }
}

TEST_F(ReadersTest, DocumentEndsAreTheTiersLists) {
    // The document ends are read once and kept with the index; they are
    // the marker's lists of the tiers one after the other.
    wx7_index* index = index_->index();
    std::vector<std::uint32_t> expected;
    for (int t = 0; t < index->tiers_in_use; ++t) {
        const wx7_slot& slot = index->tiers[static_cast<std::size_t>(t)].bucket(index->buckets - 1);
        if (isr_ptr r = isrpf_open(slot, " - ENDDOC - ", nullptr)) {
            const std::vector<std::uint32_t> part = drain(*r);
            expected.insert(expected.end(), part.begin(), part.end());
            isr_close(std::move(r));
        }
    }
    ASSERT_EQ(expected.size(), 2600u);
    for (int pass = 0; pass < 2; ++pass) {
        isr_ptr ends = isrpf_word(index, " - ENDDOC - ");
        EXPECT_EQ(ends->text, " - ENDDOC - ");
        EXPECT_EQ(drain(*ends), expected);
        isr_close(std::move(ends));
        EXPECT_TRUE(index->document_ends);
    }
}

TEST_F(ReadersTest, WordListsAndCounts) {
    isr_ptr list = isrpf_wordlist(index_->index(), "oft");
    ASSERT_FALSE(list->at_end());
    EXPECT_EQ(list->text, "often");
    EXPECT_EQ(list->loc, (*counts_)["often"]);
    list->next_word();
    EXPECT_EQ(list->text, "seldom");
    isr_close(std::move(list));

    list = isrpf_wordlist(index_->index(), "w");
    std::vector<std::string> seen;
    for (; !list->at_end() && list->text.starts_with("w"); list->next_word()) {
        EXPECT_EQ(list->loc, (*counts_)[list->text]) << list->text;
        seen.push_back(list->text);
    }
    EXPECT_EQ(seen.size(), 97u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    isr_close(std::move(list));

    EXPECT_EQ(isrpf_count(index_->index(), "common"), (*counts_)["common"]);
    EXPECT_EQ(isrpf_count(index_->index(), "commo"), 0u);
    EXPECT_EQ(isrpf_count(index_->index(), " - ENDDOC - "), 2600u);
    isr_ptr none = isrpf_word(index_->index(), "absent");
    EXPECT_TRUE(none->at_end());
    isr_close(std::move(none));
}

}  // namespace
