// The constrained conjunction: the driving reader's locations at which a
// set of distance constraints between readers can all be met.
#pragma once

#include <cstdint>
#include <vector>

#include "isr.h"

// position(i) - position(j) <= d, where a reader's position is its current
// location, or its previous one when its flag says so. When a required
// reader is exhausted the conjunction ends; when another reader is, every
// constraint that uses its current location holds.
struct isrand_constraint {
    int i;
    int j;
    std::int32_t d;
    bool i_prev = false;
    bool j_prev = false;
    bool i_required = true;
    bool j_required = true;
};

// Readers are numbered: document-level readers (`a`) first, then location
// readers (`b`). Previous-location sides must name location readers.
isr_ptr isrand_open(std::vector<isr_ptr> a, std::vector<isr_ptr> b, std::vector<isrand_constraint> constraints,
                    int driver);
