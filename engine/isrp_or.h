// The union of readers: every location of any input, once.
#pragma once

#include <string_view>
#include <vector>

#include "isr.h"

// Inputs that are exhausted from the start are set aside (and closed with
// the result). With no input left the result is exhausted with the empty
// text; with one, the result is that input itself, carrying the union as
// its attached reader.
isr_ptr isrp_or_open(std::string_view text, std::vector<isr_ptr> inputs);
