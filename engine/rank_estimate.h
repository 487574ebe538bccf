// The frequency estimate of a phrase or query ranking term: a walk of at
// most 2000 steps over its reader, in stretches at the start, the middle
// and the end of the index, scaled up to the whole index.
#pragma once

#include <cstdint>
#include <vector>

#include "isr.h"

// A count extrapolated in floating point (the pass that gives up, the
// frequency estimate), saturating at 32 bits.
inline std::uint32_t idxrank_clamp_count(double value) {
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// The estimate from a walk over `reader` (consumed). Sets *exact when the
// walk covered the whole index. `walked` receives every location the walk
// stood on: with an exact estimate, all of the term's locations from where
// the reader stood.
std::uint32_t idxrank_estimate(wx7_isr& reader, std::uint32_t maxloc, bool* exact, std::vector<std::uint32_t>& walked);
