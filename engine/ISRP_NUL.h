// The null reader (no location at all) and the all reader (every location
// from 1 upward).
#pragma once

#include <string_view>

#include "isr.h"

isr_ptr isrp_nul_open();
isr_ptr isrp_all_open(std::string_view text);
