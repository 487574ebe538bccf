// The reader operators over in-memory readers: union, sum, null and all,
// complement and the constrained conjunction (checked against a direct
// evaluation on random documents).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "ISRP_NUL.h"
#include "isr_not.h"
#include "isrand.h"
#include "isrp_mem.h"
#include "isrp_or.h"
#include "isrp_sum.h"
#include "test_readers.h"

namespace {

using querytest::drain;
using querytest::locations;
using querytest::vocabulary_reader;
using V = std::vector<std::uint32_t>;

// A skip whose next match lies past the limit gives up; the same skip
// without a limit then finds that match.
void expect_gives_up_then_finds(wx7_isr& r, std::uint32_t target, std::uint32_t limit, std::uint32_t match) {
    EXPECT_EQ(r.skip_to(target, limit), 0);
    EXPECT_GE(r.loc, target);
    EXPECT_EQ(r.skip_to(target, ISR_NOLIMIT), 1);
    EXPECT_EQ(r.loc, match);
}

TEST(UnionTest, OfExhaustedInputsIsExhaustedWithEmptyText) {
    int closes = 0;
    std::vector<isr_ptr> in;
    in.push_back(locations({}, "a", &closes));
    in.push_back(locations({}, "b", &closes));
    isr_ptr u = isrp_or_open(" or ", std::move(in));
    EXPECT_TRUE(u->at_end());
    EXPECT_EQ(u->text, "");
    EXPECT_EQ(isr_close(std::move(u)), 0);
    EXPECT_EQ(closes, 2);
}

TEST(UnionTest, OfOneInputIsThatInput) {
    int closes = 0;
    std::vector<isr_ptr> in;
    in.push_back(locations({}, "a", &closes));
    in.push_back(locations({4, 9}, "b", &closes));
    wx7_isr* b = in[1].get();
    isr_ptr u = isrp_or_open("word", std::move(in));
    EXPECT_EQ(u.get(), b);
    EXPECT_EQ(drain(*u), (V{4, 9}));
    EXPECT_EQ(isr_close(std::move(u)), 0);
    EXPECT_EQ(closes, 2);
}

TEST(UnionTest, YieldsEveryLocationOnce) {
    std::mt19937 random(7);
    for (int inputs = 2; inputs <= 6; ++inputs) {
        std::set<std::uint32_t> all;
        std::vector<isr_ptr> in;
        for (int i = 0; i < inputs; ++i) {
            std::set<std::uint32_t> mine;
            for (int n = 0; n < 30; ++n) mine.insert(1 + random() % 100);
            all.insert(mine.begin(), mine.end());
            in.push_back(locations(V(mine.begin(), mine.end())));
        }
        isr_ptr u = isrp_or_open("w", std::move(in));
        EXPECT_EQ(u->text, "w");
        EXPECT_EQ(drain(*u), V(all.begin(), all.end()));
        EXPECT_EQ(u->text, "");
    }
}

TEST(UnionTest, SkipsAndReportsThePreviousLocation) {
    std::vector<isr_ptr> in;
    in.push_back(locations({1, 3, 5, 40}));
    in.push_back(locations({3, 4, 9, 12}));
    isr_ptr u = isrp_or_open("w", std::move(in));
    EXPECT_EQ(u->skip_to(6, ISR_NOLIMIT), 1);
    EXPECT_EQ(u->loc, 9u);
    EXPECT_EQ(u->prev_location(), 5u);
    EXPECT_EQ(u->skip_to(2, ISR_NOLIMIT), 1);
    EXPECT_EQ(u->loc, 9u);
    u->next();
    EXPECT_EQ(u->loc, 12u);
}

TEST(UnionTest, SkipStopsAtTheLimit) {
    auto limited = [](V l) {
        auto r = std::make_unique<querytest::location_reader>(std::move(l));
        r->use_limit = true;
        return r;
    };
    std::vector<isr_ptr> in;
    in.push_back(limited({1, 50}));
    in.push_back(limited({2, 60}));
    isr_ptr u = isrp_or_open("w", std::move(in));
    expect_gives_up_then_finds(*u, 10, 20, 50);
}

TEST(SumTest, MergesVocabulariesAndAddsCounts) {
    const std::map<std::string, std::uint32_t> a = {{"apple", 2}, {"pear", 1}}, b = {{"apple", 3}, {"zoo", 4}},
                                               none = {};
    std::vector<isr_ptr> lists;
    lists.push_back(std::make_unique<vocabulary_reader>(a, ""));
    lists.push_back(std::make_unique<vocabulary_reader>(none, ""));
    lists.push_back(std::make_unique<vocabulary_reader>(b, ""));
    isr_ptr sum = isrp_sum_open(std::move(lists));
    std::vector<std::pair<std::string, std::uint32_t>> seen;
    for (; !sum->at_end(); sum->next_word()) seen.emplace_back(sum->text, sum->loc);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::uint32_t>>{{"apple", 5}, {"pear", 1}, {"zoo", 4}}));
    EXPECT_EQ(sum->text, "");
    EXPECT_EQ(isr_close(std::move(sum)), 0);
}

TEST(NullAllTest, NullIsEmptyAllIsEverything) {
    isr_ptr n = isrp_nul_open();
    EXPECT_TRUE(n->at_end());
    EXPECT_EQ(n->text, "");
    isr_ptr all = isrp_all_open("*");
    EXPECT_EQ(all->loc, 1u);
    EXPECT_EQ(all->text, "*");
    all->skip_to(100, ISR_NOLIMIT);
    EXPECT_EQ(all->loc, 100u);
    EXPECT_EQ(all->prev_location(), 99u);
    all->next();
    EXPECT_EQ(all->loc, 101u);
    all->next_word();
    EXPECT_TRUE(all->at_end());
}

TEST(MemoryReaderTest, SkipsLikeAWalk) {
    // Skips of every length, from each place: where the first location at or
    // past the target stands, with the one before it as previous location.
    V all;
    for (std::uint32_t l = 3; l < 5000; l += 1 + l % 17) all.push_back(l);
    std::mt19937 random(3);
    for (bool kept : {false, true}) {
        isr_ptr r = kept ? isrp_mem_open("w", V(all)) : isrp_mem_open("w", std::span<const std::uint32_t>(all));
        EXPECT_EQ(r->text, "w");
        EXPECT_EQ(r->loc, 3u);
        EXPECT_EQ(r->prev_location(), 0u);
        std::uint32_t target = 0;
        while (!r->at_end()) {
            target = r->loc + 1 + random() % (random() % 2 ? 8 : 2000);
            EXPECT_EQ(r->skip_to(target, target), 1);
            const auto at = std::lower_bound(all.begin(), all.end(), target);
            if (at == all.end()) {
                EXPECT_TRUE(r->at_end());
                EXPECT_EQ(r->text, "");
                EXPECT_EQ(r->prev_location(), all.back());
                break;
            }
            ASSERT_EQ(r->loc, *at) << target;
            EXPECT_EQ(r->prev_location(), *(at - 1));
            r->skip_to(r->loc, ISR_NOLIMIT);  // already there
            ASSERT_EQ(r->loc, *at);
            r->next();
            if (at + 1 == all.end()) break;
            ASSERT_EQ(r->loc, *(at + 1));
        }
    }
    EXPECT_TRUE(isrp_mem_open("w", V{})->at_end());
}

TEST(ComplementTest, YieldsWhatTheInputLacks) {
    isr_ptr empty = isr_not_open(locations({}));
    EXPECT_EQ(empty->loc, 1u);
    empty->next();
    EXPECT_EQ(empty->loc, 2u);

    isr_ptr c = isr_not_open(locations({1, 2, 5, 6, 7, 9}));
    V seen;
    for (int n = 0; n < 5; ++n, c->next()) seen.push_back(c->loc);
    EXPECT_EQ(seen, (V{3, 4, 8, 10, 11}));
    c->skip_to(5, ISR_NOLIMIT);
    EXPECT_EQ(c->loc, 12u);
    c->skip_to(20, ISR_NOLIMIT);
    EXPECT_EQ(c->loc, 20u);
}

TEST(ComplementTest, SkipWithLimit) {
    auto input = std::make_unique<querytest::location_reader>(V{1, 30});
    input->use_limit = true;
    isr_ptr c = isr_not_open(std::move(input));
    EXPECT_EQ(c->loc, 2u);
    EXPECT_EQ(c->skip_to(10, 20), 1);  // nothing of the input up to 20: 10 is free
    EXPECT_EQ(c->loc, 10u);
    EXPECT_EQ(c->skip_to(25, 20), 0);
}

// --- Conjunction -----------------------------------------------------------

// Readers and constraints of one conjunction, built like query evaluation
// builds them, with E (the document ends) at index 0.
struct conjunction_builder {
    std::vector<isr_ptr> b;
    std::vector<isrand_constraint> constraints;

    explicit conjunction_builder(V ends) { b.push_back(locations(std::move(ends), " - ENDDOC - ")); }

    int add(V l, const char* name = "w") {
        b.push_back(locations(std::move(l), name));
        return static_cast<int>(b.size()) - 1;
    }
    void inside(int r) {
        constraints.push_back({0, r, -1, true, false, true, true});
        constraints.push_back({r, 0, 0, false, false, true, true});
    }
    void absent(int r) {
        constraints.push_back({r, 0, 0, true, true, false, true});
        constraints.push_back({0, r, -1, false, false, true, false});
    }
    void distance(int i, int j, std::int32_t d) { constraints.push_back({i, j, d}); }
    // The large-document markers: the first and last locations of the large documents.
    void large_documents(V begins, V ends) {
        markers.enddoc = 0;
        markers.begbig = add(std::move(begins), " - BEGBIG16 - ");
        markers.bigend = add(std::move(ends), " - BIGEND16 - ");
    }
    isr_ptr open(int driver = 0) { return isrand_open({}, std::move(b), std::move(constraints), driver, markers); }

    isrand_markers markers;
};

TEST(ConjunctionTest, PhraseInDocuments) {
    conjunction_builder q({10, 20, 30});
    const int a = q.add({2, 12, 25}), b = q.add({3, 15, 26});
    q.inside(a);
    q.inside(b);
    q.distance(b, a, 1);
    q.distance(a, b, -1);
    isr_ptr c = q.open();
    EXPECT_EQ(c->text, " - ENDDOC - ");
    EXPECT_EQ(drain(*c), (V{10, 30}));
}

TEST(ConjunctionTest, TermModeYieldsEveryOccurrence) {
    conjunction_builder q({10, 20, 30});
    const int a = q.add({2, 5, 12, 25}, "a"), b = q.add({3, 6, 15, 26});
    q.inside(a);
    q.inside(b);
    q.distance(b, a, 1);
    q.distance(a, b, -1);
    isr_ptr c = q.open(a);
    EXPECT_EQ(c->text, "a");
    EXPECT_EQ(drain(*c), (V{2, 5, 25}));
}

TEST(ConjunctionTest, RequiredEmptyReaderMakesItEmptyWithoutMoving) {
    conjunction_builder q({10, 20, 30});
    wx7_isr* ends = q.b[0].get();
    const int a = q.add({});
    q.inside(a);
    isr_ptr c = q.open();
    EXPECT_TRUE(c->at_end());
    EXPECT_EQ(c->text, "");
    EXPECT_EQ(ends->loc, 10u);
}

TEST(ConjunctionTest, NegatedWordExcludesOnlyItsDocuments) {
    const struct {
        V negated;
        V expected;
    } cases[] = {
        {{}, {10, 20, 30}}, {{8}, {20, 30}}, {{18}, {10, 30}}, {{3}, {20, 30}}, {{10, 21}, {20}}, {{31}, {10, 20, 30}},
    };
    for (const auto& t : cases) {
        conjunction_builder q({10, 20, 30});
        const int a = q.add({5, 15, 25}), n = q.add(t.negated);
        q.inside(a);
        q.absent(n);
        isr_ptr c = q.open();
        EXPECT_EQ(drain(*c), t.expected);
    }
}

TEST(ConjunctionTest, SkipPastTheLimitGivesUpAndResumesCorrectly) {
    conjunction_builder q({10, 20, 30, 40});
    const int a = q.add({5, 35}), b = q.add({6, 36});
    q.inside(a);
    q.inside(b);
    q.distance(b, a, 1);
    q.distance(a, b, -1);
    isr_ptr c = q.open();
    EXPECT_EQ(c->loc, 10u);
    expect_gives_up_then_finds(*c, 11, 25, 40);
}

TEST(ConjunctionTest, ComplementedDocumentReader) {
    // Documents with a but without b, b's documents found by an inner
    // conjunction.
    conjunction_builder inner({10, 20, 30});
    inner.inside(inner.add({12, 25}));
    isr_ptr with_b = isr_not_open(inner.open());
    std::vector<isr_ptr> docs;
    docs.push_back(std::move(with_b));
    std::vector<isr_ptr> b;
    b.push_back(locations({10, 20, 30}, " - ENDDOC - "));
    b.push_back(locations({5, 15, 28}));
    // a inside the document ending at E; the complement standing on E.
    const std::vector<isrand_constraint> cs = {{1, 2, -1, true, false}, {2, 1, 0}, {0, 1, 0}, {1, 0, 0}};
    isr_ptr c = isrand_open(std::move(docs), std::move(b), cs, 1);
    EXPECT_EQ(drain(*c), (V{10}));
}

// Readers held at fixed distances move together: a phrase of three words
// with a one-word hole, driven by each of its words in turn, and with a
// constraint that contradicts the others.
TEST(ConjunctionTest, WordsAtFixedDistancesAgreeWithDirectEvaluation) {
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        auto word = [&] {
            std::set<std::uint32_t> l;
            for (int n = 0; n < 60; ++n) l.insert(1 + random() % 150);
            return V(l.begin(), l.end());
        };
        const V w[3] = {word(), word(), word()};
        const int driver = round % 3;
        const bool contradict = round % 10 == 9;
        V expected;
        for (std::uint32_t p : w[0]) {
            const bool match = std::binary_search(w[1].begin(), w[1].end(), p + 1) &&
                               std::binary_search(w[2].begin(), w[2].end(), p + 3);
            if (match && !contradict) expected.push_back(p + (driver == 0 ? 0 : driver == 1 ? 1 : 3));
        }
        std::vector<isr_ptr> b;
        for (const V& l : w) b.push_back(locations(l));
        std::vector<isrand_constraint> cs = {{0, 1, -1}, {1, 0, 1}, {2, 1, 2}, {1, 2, -2}};
        if (contradict) cs.push_back({2, 0, 2});
        isr_ptr c = isrand_open({}, std::move(b), cs, driver);
        EXPECT_EQ(drain(*c), expected) << "round " << round;
    }
}

// Random documents, some of them large: the conjunction agrees with a
// direct evaluation.
struct document {
    std::uint32_t start, end;  // end: the location of its end marker
};

TEST(ConjunctionTest, AgreesWithDirectEvaluation) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::vector<document> docs;
        V ends, big_begins, big_ends;
        std::uint32_t at = 1;
        for (int d = 0; d < 12; ++d) {
            const bool large = round % 3 == 0 && random() % 4 == 0;
            const std::uint32_t length = large ? 16385 + random() % 60000 : 1 + random() % 25;
            docs.push_back({at, at + length - 1});
            ends.push_back(at + length - 1);
            if (large) {
                big_begins.push_back(at);
                big_ends.push_back(at + length - 1);
            }
            at += length;
        }
        // A few random locations per document for each word.
        auto word = [&](int most) {
            std::set<std::uint32_t> l;
            for (const document& d : docs)
                for (int n = static_cast<int>(random() % (most + 1)); n > 0; --n)
                    l.insert(d.start + random() % (d.end - d.start + 1));
            return V(l.begin(), l.end());
        };
        const V a = word(3), b = word(3), n = word(1);
        const int kind = round % 4;  // and, phrase, near 3, and-not
        V expected;
        for (const document& d : docs) {
            auto in = [&](const V& w) {
                V out;
                for (std::uint32_t p : w)
                    if (p >= d.start && p <= d.end) out.push_back(p);
                return out;
            };
            const V da = in(a), db = in(b);
            bool match = false;
            for (std::uint32_t p : da) {
                for (std::uint32_t r : db) {
                    const std::int64_t gap = std::int64_t{r} - p;
                    match |= kind == 0 || kind == 3 || (kind == 1 && gap == 1) || (kind == 2 && gap >= -3 && gap <= 3);
                }
            }
            if (kind == 3) match = match && in(n).empty();
            if (match) expected.push_back(d.end);
        }
        conjunction_builder q(ends);
        const int ia = q.add(a), ib = q.add(b);
        q.inside(ia);
        q.inside(ib);
        if (kind == 1) {
            q.distance(ib, ia, 1);
            q.distance(ia, ib, -1);
        } else if (kind == 2) {
            q.distance(ib, ia, 3);
            q.distance(ia, ib, 3);
        } else if (kind == 3) {
            q.absent(q.add(n));
        }
        if (round % 2 == 0) q.large_documents(big_begins, big_ends);
        isr_ptr c = q.open();
        EXPECT_EQ(drain(*c), expected) << "round " << round;
        EXPECT_EQ(isr_close(std::move(c)), 0);
    }
}

}  // namespace
