// The scoring pass (OnePass) and the weights it scores with. Ranking terms,
// weighted by their rarity, score the candidate documents from the places
// of their hits; the best IDXRANK_CAPACITY are kept in a heap. Terms that
// can no longer lift a document into the results stop finding candidates;
// a pass driven by the terms gives up, with estimated counts, when none is
// left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "idxrank.h"
#include "isr.h"

// The weight of a used ranking term: L(maxloc) - L(frequency), at least 1,
// on the log scale L (rank_pass.cpp).
// A term nearly as frequent as the index is large lands on the same step of
// the scale as maxloc; weighed 0, its hits would score nothing and the
// documents found only by it would be passed over.
std::int32_t idxrank_weight(std::uint32_t maxloc, std::uint32_t frequency);

// One term of the scoring pass.
struct idxrank_term {
    std::string text;
    wx7_isr* reader;
    std::int32_t weight;
};

struct idxrank_counts {
    std::int32_t kept = 0;
    std::uint32_t total_matches = 0;
    std::uint32_t total_hits = 0;
};

enum : int { IDXRANK_TERMS_DRIVE = 0, IDXRANK_QUERY_DRIVES = 2 };

// The scoring pass. mode IDXRANK_QUERY_DRIVES: `documents` yields the end
// locations of the query's documents; IDXRANK_TERMS_DRIVE: the terms find
// the candidates and `documents` is unused. `ends` is the document-end
// reader; `deleted` (terms mode) the deletion marker's reader. Results are
// left unsorted in results[0, kept).
idxrank_counts idxrank_one_pass(wx7_isr* documents, wx7_isr* deleted, wx7_isr* ends, std::vector<idxrank_term> terms,
                                std::uint32_t maxloc, idxrank_result* results, int mode);

// --- Parts of the pass that its speed-ups share ------------------------------
// Inline: the passes call them for every document.

// The score of the hit a term stands on in document [s, e], `score` being
// its weight with any proximity bonus: multiplied by 5 or 4 in the first 8
// or 32 locations of the document, else half as much again with a second
// hit. Moves the term past the document; counts the hits seen in *hits.
inline std::int32_t idxrank_score_hit(idxrank_term& t, std::uint32_t s, std::uint32_t e, std::int32_t score,
                                      std::uint32_t* hits) {
    const std::uint32_t h = t.reader->loc;
    ++*hits;
    if (h - s < 32) {
        score *= h - s < 8 ? 5 : 4;
    } else {
        t.reader->next();
        if (!t.reader->at_end() && t.reader->loc <= e) {
            ++*hits;
            score += score / 2;
        }
    }
    t.reader->skip_to(e + 1, ISR_NOLIMIT);
    return score;
}

// Whether the deletion marker has a location in document [s, e] (no reader:
// false).
inline bool idxrank_deleted(wx7_isr* deleted, std::uint32_t s, std::uint32_t e) {
    if (!deleted) return false;
    deleted->skip_to(s, ISR_NOLIMIT);
    return !deleted->at_end() && deleted->loc <= e;
}

// The results held: a heap with the lowest score on top.
class idxrank_heap {
public:
    explicit idxrank_heap(idxrank_result* results) : results_(results) {}

    std::int32_t kept() const { return kept_; }
    bool full() const { return kept_ == IDXRANK_CAPACITY; }
    std::int32_t lowest() const { return results_[0].score; }
    const idxrank_result* begin() const { return results_; }
    const idxrank_result* end() const { return results_ + kept_; }

    void add(idxrank_result r) {
        results_[kept_++] = r;
        std::push_heap(results_, results_ + kept_, higher);
    }

    // Adds r while the heap is not full; once it is, r replaces the lowest
    // result when it scores higher (an equal score does not replace). True
    // when the heap was full and r scored at least its lowest. Inline in the
    // passes' loops, where the compiler's growth limits would otherwise
    // leave it out of line.
    [[gnu::always_inline]] bool offer(idxrank_result r) {
        if (!full()) {
            add(r);
            return false;
        }
        if (r.score < lowest()) return false;
        if (r.score > lowest()) {
            std::pop_heap(results_, results_ + kept_, higher);
            results_[kept_ - 1] = r;
            std::push_heap(results_, results_ + kept_, higher);
        }
        return true;
    }

private:
    static bool higher(const idxrank_result& a, const idxrank_result& b) { return a.score > b.score; }

    idxrank_result* results_;
    std::int32_t kept_ = 0;
};
