/*
 * Merges an index's tiers one word bucket per call and keeps its progress in the next parameter
 * file: "propagate" holds the bucket to do and "proptier" the group's lowest tier. At bucket 0 the
 * group is chosen from bucket-0 sizes; each call then merges that bucket of every tier from the
 * highest down to the lowest into the lowest tier's spare slot, and swaps each tier's current and
 * spare entries. After the last bucket, finish_propagation resets location maps, truncates free
 * files, retires emptied top tiers and sets "mapped" to 0. wx7_index_consolidate then folds the
 * later data files into one and sets "propagate" back to 0.
 */
#include "propagate.h"

#include <string>

#include "abort.h"
#include "datafile.h"
#include "dataset.h"
#include "index.h"
#include "iswf.h"
#include "merge.h"
#include "os.h"

namespace {

std::uint64_t size_kb(const std::string& path) {
    std::int64_t size = wx7_os_file_size(path);
    if (size < 0) WX7_ABORT(WX7_E_STAT, path.c_str());
    // Rounds up: 1 byte counts as 1 KB, 1025 bytes as 2, and an empty file as 0.
    return (static_cast<std::uint64_t>(size) + 1023) / 1024;
}

// Entries of the next parameter file for one tier: the used ones.
std::vector<const wx7_dataset_entry*> used_entries(const wx7_dataset* ds, int tier) {
    std::vector<const wx7_dataset_entry*> used;
    for (const auto& e : ds->entries)
        if (e.type == WX7_INDEX && e.tier == tier && e.bucket >= 0) used.push_back(&e);
    return used;
}

void finish_propagation(wx7_index* index, int low, int high) {
    wx7_dataset* next = index->next.get();
    for (auto& e : next->entries)
        if (e.type == WX7_INDEX) e.locmap = 0;
    // Free files outside the merged range are no longer read by anyone.
    for (int t = 0; t < index->tiers_listed; ++t) {
        if (t >= low && t <= high) continue;
        for (const auto& slot : index->tiers[static_cast<std::size_t>(t)].slots)
            if (slot.bucket < 0)
                for (const auto& path : slot.path) wx7_truncate(path, WX7_SCRATCH);
    }
    // Tiers above the group's lowest that now hold nothing leave use.
    for (int t = index->tiers_listed - 1; t > low; --t) {
        auto used = used_entries(next, t);
        // A tier with no used entries is passed over; the first tier holding a non-empty used file
        // ends the walk, so only a run of empty tiers at the top loses its buckets.
        if (used.empty()) continue;
        bool empty = true;
        for (const auto* e : used)
            if (wx7_os_file_size(wx7_dataset_file(index->dir, e->name)) != 0) empty = false;
        if (!empty) break;
        for (auto& e : next->entries)
            if (e.type == WX7_INDEX && e.tier == t) e.bucket = -1;
    }
    wx7_dataset_set_param(next, "mapped", wx7_param_location(0));
}

}  // namespace

int wx7_propagate_group(const std::vector<std::uint64_t>& sizes, int tierswanted) {
    int m = static_cast<int>(sizes.size()) - 1;
    std::uint64_t s = sizes[static_cast<std::size_t>(m)];
    std::uint64_t above = 0;
    // The group grows downward while the size from m upward is at least the tier below it, m has
    // reached tierswanted, or at m = tierswanted - 1 the total reaches the limit. With tierswanted
    // 5: sizes {100, 50, 10} stop at once and return 2, a one-tier group; sizes {100, 30, 40} take
    // tier 1 (40 is not below 30), then stop because 70 < 100, returning 1.
    while (m > 0) {
        const std::uint64_t below = sizes[static_cast<std::size_t>(m - 1)];
        if (m < tierswanted && s + above < below && (m < tierswanted - 1 || s + above < WX7_MERGE_LIMIT_KB)) break;
        above += s;
        s = below;
        --m;
    }
    return m;
}

void wx7_propagate_step(wx7_index* index) {
    wx7_dataset* next = index->next.get();
    const int buckets = index->buckets;
    const int high = index->tiers_in_use - 1;
    int bucket = wx7_param_parse_int(wx7_dataset_get_param(next, "propagate", "0"));
    // A value equal to the bucket count means every bucket is done, so the call does nothing.
    if (bucket == buckets) return;
    int low;
    if (bucket == 0) {
        std::vector<std::uint64_t> sizes;
        for (int t = 0; t <= high; ++t) sizes.push_back(size_kb(index->tiers[static_cast<std::size_t>(t)].bucket(0).path[0]));
        low = wx7_propagate_group(sizes, index->tierswanted);
        // Stored so that later buckets merge the same tiers even as merged buckets change the
        // tiers' sizes.
        wx7_dataset_set_param(next, "proptier", wx7_param_int(low));
    } else {
        low = wx7_param_parse_int(wx7_dataset_get_param(next, "proptier", "0"));
        if (low < 0 || low > high || bucket < 0 || bucket > buckets) WX7_ABORT(WX7_E_PARAMS, next->path.c_str());
    }
    // When low equals high the group is one tier: nothing is merged, but the bucket counter still
    // advances.
    if (low < high) {
        std::vector<wx7_word_reader*> readers;
        try {
            for (int t = high; t >= low; --t)
                readers.push_back(wx7_word_reader_open_path(index->tiers[static_cast<std::size_t>(t)].bucket(bucket).path[0]));
        } catch (...) {
            // The merge has not yet taken ownership of the readers, so those already opened are
            // closed here before rethrowing.
            for (auto* r : readers) wx7_word_reader_close(r);
            throw;
        }
        wx7_merge_reader* m = wx7_merge_open(std::move(readers));
        try {
            for (int t = low; t <= high; ++t) {
                const wx7_tier& tier = index->tiers[static_cast<std::size_t>(t)];
                const wx7_slot& current = tier.bucket(bucket);
                const wx7_slot& spare = tier.spare();
                // The spares of the tiers above low are emptied, since their share of this bucket
                // now lives in the low tier, whose spare is the merge target below.
                if (t > low)
                    for (const auto& path : spare.path) wx7_truncate(path, {index->unsynced});
                wx7_dataset_set_bucket(next, current.name, -1);
                wx7_dataset_set_bucket(next, spare.name, bucket);
                wx7_dataset_set_locmap(next, current.name, 0);
                wx7_dataset_set_locmap(next, spare.name, 0);
            }
            const wx7_slot& target = index->tiers[static_cast<std::size_t>(low)].spare();
            wx7_slot_writer* w = wx7_slot_writer_open(
                target.path, low == 0 ? WX7_SAMPLE_BUDGET_TIER0 : WX7_SAMPLE_BUDGET, {index->unsynced});
            try {
                wx7_merge_copy(m, w);
            } catch (...) {
                wx7_slot_writer_discard(w);
                throw;
            }
            if (wx7_slot_writer_end(w) != 0) WX7_ABORT(WX7_E_WRITE, target.path[0].c_str());
        } catch (...) {
            wx7_merge_close(m);
            throw;
        }
        if (wx7_merge_close(m) != 0) WX7_ABORT(WX7_E_INTERNAL, "propagate_index");
    }
    ++bucket;
    if (bucket == buckets) finish_propagation(index, low, high);
    wx7_dataset_set_param(next, "propagate", wx7_param_int(bucket));
}

void wx7_index_consolidate(wx7_index* index) {
    wx7_dataset* next = index->next.get();
    const int listed = static_cast<int>(index->data.size());
    const int used = index->data_used;
    const int keep = listed < 10 ? (listed - 2) / 2 : 4;
    if (wx7_param_parse_location(wx7_dataset_get_param(next, "mapped", "$")) == -1)
        WX7_ABORT(WX7_E_INTERNAL, "consolidate");
    auto units = [&](int i) { return index->data[static_cast<std::size_t>(i)].units; };
    std::uint64_t rest = 0;
    for (int i = 0; i < used; ++i) rest += units(i);
    int first = used;
    for (int i = 0; i < used; ++i) {
        // rest becomes the units of the files after i. With keep 1 and units {50, 30, 20, 10}: at
        // i = 1, rest is 30 and 30 >= 30, so files 1 to 3 are merged. When used is 1, the only
        // file is chosen.
        rest -= units(i);
        if (i == used - 1) {
            first = i;
            break;
        }
        if (units(i) == 0) {
            // Within a run of empty files, only the last is a candidate; the earlier ones are
            // passed over.
            int j = i + 1;
            while (j < used && units(j) == 0) ++j;
            if (j != i + 1) continue;
        }
        if (i < keep) continue;
        if (rest >= units(i)) {
            first = i;
            break;
        }
    }
    if (first < used) {
        const wx7_data_slot& target = index->data[static_cast<std::size_t>(used)];
        // The merged file goes to the first entry after the used ones; each source is freed once
        // it is copied, and the target then takes bucket `first`, the place of the first file it
        // replaces.
        wx7_data_writer* w = wx7_data_writer_open_slot(target, nullptr, {index->unsynced});
        try {
            for (int i = first; i < used; ++i) {
                const wx7_data_slot& source = index->data[static_cast<std::size_t>(i)];
                wx7_record_reader* r = wx7_record_reader_open(source.path[0]);
                try {
                    while (wx7_record_reader_next(r))
                        wx7_data_writer_append(w, r->header.first, r->header.date, r->opaque, r->header.length);
                } catch (...) {
                    wx7_record_reader_close(r);
                    throw;
                }
                wx7_record_reader_close(r);
                wx7_dataset_set_bucket(next, source.name, -1);
            }
        } catch (...) {
            wx7_data_writer_discard(w);
            throw;
        }
        wx7_data_writer_finish(w);
        wx7_dataset_set_bucket(next, target.name, first);
        // Free entries after the target hold nothing anyone reads.
        for (int i = used + 1; i < listed; ++i)
            for (const auto& path : index->data[static_cast<std::size_t>(i)].path) wx7_truncate(path, WX7_SCRATCH);
    }
    // "mapped" is set to -1, any location map entry is retired, and "propagate" goes back to 0 so
    // the next step chooses a new group.
    wx7_dataset_set_param(next, "mapped", wx7_param_location(-1));
    if (!index->locmap_name.empty()) wx7_dataset_set_bucket(next, index->locmap_name, -1);
    wx7_dataset_set_param(next, "propagate", wx7_param_int(0));
}
