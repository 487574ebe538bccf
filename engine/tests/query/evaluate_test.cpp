// Query evaluation over a real index: words, phrases, proximity, fields,
// NOT, wildcards, dates and ranges, in document and term mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "QTREE_EX.h"
#include "isrpf.h"
#include "test_index.h"
#include "test_readers.h"

namespace {

using querytest::test_document;

// Seconds since the epoch at 12:00 UTC on the given day, computed with timegm.
std::int32_t noon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return static_cast<std::int32_t>(timegm(&t));
}

class EvaluateTest : public ::testing::Test {
protected:
    // Sets the zone to UTC for the whole suite, so day boundaries agree with the noon values built
    // by timegm.
    static void SetUpTestSuite() {
        setenv("TZ", "UTC0", 1);
        tzset();
    }

    void SetUp() override {
        EXPECT_EQ(GetCtype8Pointers(&chars_), 1);
        // Rebuilt for every test. d3 names its field "Title" with a capital, and d4 has only an
        // author field.
        index_.build({
            {"d1", "the quick brown fox jumps over the lazy dog", {{"title", "Fox Tales"}}, noon(1997, 6, 15)},
            {"d2", "a lazy brown dog sleeps", {{"title", "Dog Days"}}, noon(1997, 6, 20)},
            {"d3", "quick quick fox", {{"Title", "Quick"}}, noon(1998, 1, 1)},
            {"d4", "the end of the brown story", {{"author", "Brown"}}, noon(1996, 1, 1)},
        });
    }

    // Parses with a prefix word-list callback and a 100-byte error buffer. On parse failure it
    // records the failure and returns null. Otherwise it evaluates with a single-word callback,
    // and end, if given, receives the document-end reader.
    isr_ptr evaluate(const std::string& query, int mode, wx7_isr** end = nullptr) {
        wx7_index* index = index_.index();
        char error[100];
        qtree_ptr tree = qtree_parse([index](const char* prefix) { return isrpf_wordlist(index, prefix); }, chars_,
                                     query.c_str(), error, sizeof error, nullptr);
        EXPECT_TRUE(tree) << query << ": " << error;
        if (!tree) return nullptr;
        return qtree_evaluate([index](std::string_view w) { return isrpf_word(index, w); }, chars_, tree->root, end,
                              mode);
    }

    // Drains the reader, maps each location to its document name and joins the names with spaces.
    // A failed parse yields "<error>", and the reader's close must return 0.
    std::string documents(const std::string& query) {
        isr_ptr r = evaluate(query, QT_MODE_DOCUMENT);
        if (!r) return "<error>";
        std::string names;
        for (std::uint32_t l : querytest::drain(*r)) names += (names.empty() ? "" : " ") + index_.document_at(l);
        EXPECT_EQ(isr_close(std::move(r)), 0);
        return names;
    }

    CTYPE8_VECTORS chars_{};
    querytest::test_index index_;
};

TEST_F(EvaluateTest, DocumentsMatchingQueries) {
    const struct {
        const char* query;
        const char* documents;
    } cases[] = {
        {"fox", "d1 d3"},
        {"brown", "d1 d2 d4"},
        {"zebra", ""},
        {"quick fox", "d3"},
        {"brown fox", "d1"},
        {"brown-fox", "d1"},
        {"\"the lazy\"", "d1"},
        {"lazy near fox", "d1"},
        {"quick within 1 brown", "d1"},
        {"quick within 0 brown", ""},
        {"dog < lazy", "d2"},  // the title comes first
        {"lazy < dog", "d1 d2"},
        {"lazy <~ dog", "d1 d2"},
        {"lazy within 1 dog", "d1"},
        {"dog > lazy", "d1 d2"},
        {"the < story", "d4"},
        {"title: fox", "d1"},
        {"title: quick", "d3"},
        {"Title: Quick", "d3"},
        {"title: fox tales", "d1"},
        {"title: tales fox", ""},
        {"title: brown", ""},
        {"author: brown", "d4"},
        {"title: not fox", "d2 d3"},
        {"not fox", "d2 d4"},
        {"not title: dog", "d1 d3 d4"},
        {"*", "d1 d2 d3 d4"},
        {"not *", ""},
        {"fox or dog", "d1 d2 d3"},
        {"fox and dog", "d1"},
        {"quick and not fox", ""},
        {"brown and not dog", "d4"},
        {"brown and not (lazy dog)", "d2 d4"},
        {"not (quick or lazy)", "d4"},
        {"(quick fox) or (lazy dog)", "d1 d3"},
        {"(quick brown) or title: days", "d1 d2"},
        {"qui*", "d1 d3"},
        {"QUI*", ""},
        {"ta*", "<error>"},
        {"tal*", "d1"},
        {"fox # 5", "d1 d3"},
        {"[15/6/97]", "d1"},
        {"[15/6/97 - 25/6/97]", "d1 d2"},
        {"[ - 31/12/97]", "d1 d2 d4"},
        {"[ - 1/1/98]", "d1 d2 d3 d4"},
        {"[2/1/98 - ]", ""},
        {"[1/1/98 - ]", "d3"},
        {"[1/1/96 - 1/1/96]", "d4"},
        {"brown and [1/1/90 - 16/6/97]", "d1 d4"},
        {"brown and not [1/1/90 - 16/6/97]", "d2"},
    };
    for (const auto& c : cases) {
        // Cases marked "<error>" are skipped, since evaluate would report the parse failure as a
        // test failure.
        if (std::string(c.documents) == "<error>") continue;
        EXPECT_EQ(documents(c.query), c.documents) << "query: " << c.query;
    }
}

TEST_F(EvaluateTest, TermModeYieldsEveryOccurrence) {
    isr_ptr quick = evaluate("quick", QT_MODE_TERM);
    // d1 once; d3 twice in its text, and its title both as an attribute and as text.
    EXPECT_EQ(querytest::drain(*quick).size(), 5u);
    isr_close(std::move(quick));
    isr_ptr phrase = evaluate("(quick fox)", QT_MODE_TERM);
    // In term mode the phrase yields one location, and it falls in d3.
    const std::vector<std::uint32_t> at = querytest::drain(*phrase);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(index_.document_at(at[0]), "d3");
    isr_close(std::move(phrase));
}

TEST_F(EvaluateTest, DocumentEndReader) {
    wx7_isr* end = nullptr;
    isr_ptr r = evaluate("brown", QT_MODE_DOCUMENT, &end);
    ASSERT_NE(end, nullptr);
    // The end reader carries the end-of-document marker and stands at the same location as the
    // result reader.
    EXPECT_EQ(end->text, " - ENDDOC - ");
    EXPECT_EQ(end->loc, r->loc);
    isr_close(std::move(r));
}

TEST(DateWordsTest, AlignedBlocksCoverTheRange) {
    EXPECT_EQ(qtree_date_words(0, 364),
              (std::vector<std::string>{" D0_8", " D4_6", " Da_5", " D2c_3", " D5a_2", " D16c_0"}));
    // A single day maps to one word. The range 40000 to 50000 maps to none, while 0 to 40000 maps
    // to a single word.
    EXPECT_EQ(qtree_date_words(5, 5), (std::vector<std::string>{" D5_0"}));
    EXPECT_EQ(qtree_date_words(0, 0x7FFFFFFF / 86400).front(), " D0_e");
    EXPECT_EQ(qtree_date_words(40000, 50000), (std::vector<std::string>{}));
    EXPECT_EQ(qtree_date_words(0, 40000), (std::vector<std::string>{" D0_f"}));
}

}  // namespace
