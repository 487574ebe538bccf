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
    bool outside_large = false;  // holds only while i stands outside a large document
};

// The streams of the document markers among the location readers (indexes
// in the whole numbering, or -1). With all three, readers tied to the end of
// the document are bound to lie within 16384 locations of each other while
// they stand in documents shorter than that.
struct isrand_markers {
    int begbig = -1;
    int bigend = -1;
    int enddoc = -1;
};

// Readers are numbered: document-level readers (`a`) first, then location
// readers (`b`). Previous-location sides must name location readers.
isr_ptr isrand_open(std::vector<isr_ptr> a, std::vector<isr_ptr> b, std::vector<isrand_constraint> constraints,
                    int driver, isrand_markers markers = {});
