// The flush writer: turns the pending document lists of an index into index
// and data files in free entries, recording their new roles in the next
// parameter file (index->next).
#pragma once

#include <cstdint>

struct wx7_index;

// Writes the pending lists, into a new tier (plain way) or merged into the
// highest tier in use (merge way), then their document records. Returns the
// new `maxloc`. Failures are wx7_abort.
std::uint32_t wx7_flush_write(wx7_index* index);
