/*
 * Scores every document of the one term and, once the full heap's lowest reaches the best possible
 * score, only counts the remaining undeleted documents.
 */
#include "rank_single_term.h"

#include "IDX.h"

namespace {

// The document [*s, *e] that the term stands in; false when none is left.
// Inline in both loops, as in one.
[[gnu::always_inline]] inline bool term_document(const idxrank_term& t, wx7_isr* ends, std::uint32_t* s, std::uint32_t* e) {
    if (t.reader->at_end()) return false;
    // The first document end at or past the hit is e; s follows the previous end.
    ends->skip_to(t.reader->loc, ISR_NOLIMIT);
    if (ends->at_end()) return false;
    *e = ends->loc;
    *s = ends->prev_location() + 1;
    return true;
}

}  // namespace

idxrank_counts idxrank_single_term(idxrank_term term, wx7_isr* deleted, wx7_isr* ends, idxrank_result* results) {
    idxrank_counts counts;
    idxrank_heap heap(results);
    const std::int32_t best = 5 * term.weight;
    for (std::uint32_t s, e; term_document(term, ends, &s, &e);) {
        const std::int32_t score = idxrank_score_hit(term, s, e, term.weight, &counts.total_hits);
        if (idxrank_deleted(deleted, s, e)) continue;
        ++counts.total_matches;
        heap.offer({score, e});
        // Weight 3: best is 15, so no later score can enter a full heap whose lowest is 15.
        if (heap.full() && heap.lowest() >= best) {
            IDX_LOG("idxrank", "OnePass: giving up search 1\r\n");
            // Drains the term, so the outer loop's next test ends it.
            while (term_document(term, ends, &s, &e)) {
                term.reader->skip_to(e + 1, ISR_NOLIMIT);
                if (!idxrank_deleted(deleted, s, e)) ++counts.total_matches;
            }
        }
    }
    counts.kept = heap.kept();
    return counts;
}
