/*
 * Estimates a term's frequency with one walk and, when exact, gives the pass a reader over the
 * walked locations in memory.
 */
#include "rank_replay.h"

#include "isrp_mem.h"
#include "rank_estimate.h"

idxrank_estimated idxrank_estimate_once(isr_ptr walk, std::uint32_t maxloc, const std::function<isr_ptr()>& reopen,
                                        std::vector<std::uint32_t>* walked) {
    idxrank_estimated out{};
    std::vector<std::uint32_t> locations;
    out.frequency = idxrank_estimate(*walk, maxloc, &out.exact, locations);
    if (out.exact) {
        // Copied before the move below empties locations.
        if (walked) *walked = locations;
        out.reader = isrp_mem_open(walk->text, std::move(locations));
    } else {
        out.reader = reopen();
    }
    isr_close_checked(std::move(walk));
    return out;
}
