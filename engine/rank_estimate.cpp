#include "rank_estimate.h"

#include <algorithm>


std::uint32_t idxrank_estimate(wx7_isr& reader, std::uint32_t maxloc, bool* exact, std::vector<std::uint32_t>& walked) {
    constexpr std::uint32_t kStretchSteps = 700, kSteps = 2000;
    std::uint32_t steps = 0;
    std::uint64_t covered = 0;
    if (!reader.at_end()) walked.push_back(reader.loc);
    for (int stretch = 0; steps < kSteps && !reader.at_end(); ++stretch) {
        std::uint32_t begin = 0, end = maxloc / 64;
        if (stretch > 0) {
            if (stretch == 1 && reader.loc < maxloc / 2) {
                begin = maxloc / 2;
                end = maxloc / 2 + maxloc / 64;
            } else {
                // The tail; a reader already inside it starts where it stands,
                // so that no stretch of the index is counted twice.
                begin = std::max(maxloc - maxloc / 64, reader.loc);
                end = maxloc;
            }
            reader.skip_to(begin, ISR_NOLIMIT);
        }
        std::uint32_t taken = 0;
        while (steps < kSteps && !reader.at_end() && taken < kStretchSteps &&
               !(steps >= 200 && taken >= 100 && reader.loc >= end)) {
            reader.next();
            if (!reader.at_end()) walked.push_back(reader.loc);
            ++taken;
            ++steps;
        }
        const std::uint32_t reached = reader.at_end() ? maxloc : std::min(reader.loc, maxloc);
        covered += reached > begin ? reached - begin : 0;
    }
    // Only stretches that leave no gap cover the whole index: an exact walk
    // has stepped onto every location.
    *exact = covered >= maxloc;
    if (*exact) return steps;
    return idxrank_clamp_count(static_cast<double>(steps) / (static_cast<double>(covered) + 1) * maxloc);
}
