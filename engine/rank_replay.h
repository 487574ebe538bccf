// Speed-up: a phrase or query ranking term is walked once, not twice.
//
// Such a term gets its frequency from an estimate that walks one reader of
// it, and the pass walks a second reader of the same term. When the
// estimate is exact its walk covered the whole index and stood on every
// location of the term: the pass reads those locations from memory, which
// yields what the second reader would. Otherwise the pass gets the second
// reader.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "isr.h"

struct idxrank_estimated {
    std::uint32_t frequency;
    bool exact;
    isr_ptr reader;  // the one the pass walks
};

// Estimates the term from `walk` (consumed and closed); `reopen` opens the
// second reader. `walked`, when given, receives the term's locations when
// the estimate is exact.
idxrank_estimated idxrank_estimate_once(isr_ptr walk, std::uint32_t maxloc, const std::function<isr_ptr()>& reopen,
                                        std::vector<std::uint32_t>* walked);
