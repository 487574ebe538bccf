// Propagation: merging the tiers of an index back into few large ones, one
// word bucket per commit, and the consolidation of the data files that ends
// a propagation. Both work on the next parameter file of a commit
// (index->next) and write only into free entries.
#pragma once

#include <cstdint>
#include <vector>

struct wx7_index;

// Merge size limit of the group choice, in KB.
inline constexpr std::uint64_t WX7_MERGE_LIMIT_KB = 1000000;

// The lowest tier of a new propagation group: `sizes` are the bucket-0
// postings sizes in KB of the tiers in use (tier 0 first).
int wx7_propagate_group(const std::vector<std::uint64_t>& sizes, int tierswanted);

// One propagation step: merges bucket `propagate` of the group's tiers into
// its lowest tier and advances `propagate`; after the last bucket frees the
// tiers left empty and sets `mapped` to 0. Nothing when `propagate` is W.
void wx7_propagate_step(wx7_index* index);

// The consolidation step (when `propagate` read W): merges the later data
// files into one, sets `mapped` to "$" and `propagate` to 0.
void wx7_index_consolidate(wx7_index* index);
