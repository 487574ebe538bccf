// Readers over locations held in memory: ascending locations read again
// without touching the index files.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "isr.h"

// The locations must stay in place until the reader is closed.
isr_ptr isrp_mem_open(std::string_view text, std::span<const std::uint32_t> locations);

// A reader that keeps its locations.
isr_ptr isrp_mem_open(std::string_view text, std::vector<std::uint32_t> locations);
