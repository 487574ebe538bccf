#include "flush.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "abort.h"
#include "datafile.h"
#include "doclist.h"
#include "index.h"
#include "iswf.h"
#include "merge.h"
#include "wordhash.h"

namespace {

struct PendingWord {
    std::uint64_t prefix;  // the word's first 8 bytes, big-endian, zero-padded
    std::uint32_t bucket;
    std::uint32_t list;    // position among the pending lists
    const wx7_word_entry* entry;
};

std::uint64_t prefix_of(const wx7_word_entry* e) {
    std::uint64_t key = 0;
    std::memcpy(&key, e->word, std::min<std::uint32_t>(e->length, 8));
    return __builtin_bswap64(key);
}

// Inside a bucket: unsigned byte order of the word, then list order.
inline bool word_order(const PendingWord& a, const PendingWord& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const std::uint32_t n = std::min(a.entry->length, b.entry->length);
    if (n > 8) {
        const int c = std::memcmp(a.entry->word + 8, b.entry->word + 8, n - 8);
        if (c != 0) return c < 0;
    }
    if (a.entry->length != b.entry->length) return a.entry->length < b.entry->length;
    return a.list < b.list;
}

// Sorts by bucket, then in word order: a counting sort by bucket and first
// byte spreads the words into small groups, each then sorted by comparison.
void sort_words(std::vector<PendingWord>& words, int buckets) {
    auto group = [](const PendingWord& w) { return w.bucket << 8 | static_cast<std::uint32_t>(w.prefix >> 56); };
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(buckets) * 256 + 1);
    for (const PendingWord& w : words) starts[group(w) + 1]++;
    for (std::size_t g = 1; g < starts.size(); ++g) starts[g] += starts[g - 1];
    std::vector<PendingWord> sorted(words.size());
    std::vector<std::uint32_t> at(starts.begin(), starts.end() - 1);
    for (const PendingWord& w : words) sorted[at[group(w)]++] = w;
    for (std::size_t g = 0; g + 1 < starts.size(); ++g)
        if (starts[g + 1] - starts[g] > 1)
            std::sort(sorted.begin() + starts[g], sorted.begin() + starts[g + 1], word_order);
    words.swap(sorted);
}

struct Writer {
    wx7_slot_writer* w;
    ~Writer() {
        if (w) wx7_slot_writer_discard(w);
    }
    void finish() {
        wx7_slot_writer* done = w;
        w = nullptr;
        if (wx7_slot_writer_end(done) != 0) WX7_ABORT(WX7_E_WRITE, "slot writer");
    }
};

// How far ahead entries are fetched: they lie scattered in the lists' arenas.
constexpr std::size_t kAhead = 8;

// Writes the words [from, to) of one bucket, equal words of several lists
// as one record.
void write_words(wx7_slot_writer* w, const std::vector<PendingWord>& words, std::size_t from, std::size_t to,
                 const std::vector<std::uint32_t>& offsets) {
    for (std::size_t i = from; i < to;) {
        if (i + kAhead < to) {
            __builtin_prefetch(words[i + kAhead].entry);
            __builtin_prefetch(words[i + kAhead / 2].entry->locations);
        }
        std::size_t j = i + 1;
        while (j < to && wx7_entry_word(words[j].entry) == wx7_entry_word(words[i].entry)) ++j;
        bool started = false;
        for (std::size_t k = i; k < j; ++k) {
            const std::uint32_t offset = offsets[words[k].list];
            std::span<const std::uint32_t> locations = wx7_entry_locations(words[k].entry);
            if (!started) {
                wx7_slot_writer_start(w, wx7_entry_word(words[k].entry), locations[0] + offset);
                locations = locations.subspan(1);
                started = true;
            }
            wx7_slot_writer_add_many(w, locations.data(), locations.size(), offset);
        }
        i = j;
    }
}

void write_records(wx7_index* index, const std::vector<std::uint32_t>& offsets) {
    const int used = index->data_used;
    const int listed = static_cast<int>(index->data.size());
    // Empty files at the end of the sequence are reused; otherwise a new file
    // is appended, unless that would leave fewer than two free entries.
    int position = used;
    while (position > 0 && index->data[static_cast<std::size_t>(position - 1)].units == 0) --position;
    if (position == used && listed <= used + 2) position = used - 1;
    const wx7_data_slot& target = index->data[static_cast<std::size_t>(used)];
    const wx7_data_slot* source = position < used ? &index->data[static_cast<std::size_t>(position)] : nullptr;
    wx7_data_writer* w = wx7_data_writer_open_slot(target, source, {index->unsynced});
    try {
        for (std::size_t i = 0; i < index->pending.size(); ++i)
            for (const wx7_docrec* r = index->pending[i]->records_first; r; r = r->next)
                wx7_data_writer_append(w, r->first + offsets[i], r->date, r->opaque, r->length);
    } catch (...) {
        wx7_data_writer_discard(w);
        throw;
    }
    wx7_data_writer_finish(w);
    wx7_dataset_set_bucket(index->next.get(), target.name, position);
    if (source) wx7_dataset_set_bucket(index->next.get(), source->name, -1);
}

}  // namespace

std::uint32_t wx7_flush_write(wx7_index* index) {
    wx7_dataset* next = index->next.get();
    const int buckets = index->buckets;
    const int high = index->tiers_in_use - 1;
    if (high + 1 >= index->tiers_listed) WX7_ABORT(WX7_E_INTERNAL, "no free tier");
    const bool merge_way =
        index->tiers_in_use >= index->tierswanted || index->tiers_in_use + 1 >= index->tiers_listed;

    // Each list's locations move up behind the previous one's.
    std::vector<std::uint32_t> offsets;
    std::uint64_t offset = index->maxloc;
    for (const wx7_doclist* list : index->pending) {
        offsets.push_back(static_cast<std::uint32_t>(offset));
        offset += list->last_location;
        if (offset >= 0xFFFFFFFFu) WX7_ABORT(WX7_E_INTERNAL, "location space exhausted");
    }
    const auto maxloc = static_cast<std::uint32_t>(offset - 1);

    std::vector<PendingWord> words;
    std::size_t total = 0;
    for (const wx7_doclist* list : index->pending) total += list->words;
    words.reserve(total);
    for (std::uint32_t i = 0; i < index->pending.size(); ++i) {
        auto entries = wx7_doclist_entries(index->pending[i]);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (k + kAhead < entries.size()) __builtin_prefetch(entries[k + kAhead]);
            const wx7_word_entry* e = entries[k];
            words.push_back({prefix_of(e), static_cast<std::uint32_t>(wx7_word_bucket_hashed(wx7_entry_word(e), e->hash5, buckets)), i, e});
        }
    }
    sort_words(words, buckets);

    const wx7_tier& top = index->tiers[static_cast<std::size_t>(high)];
    const wx7_tier& fresh = index->tiers[static_cast<std::size_t>(high + 1)];
    const wx7_slot& scratch = fresh.slots.back();
    std::size_t from = 0;
    for (int b = 0; b < buckets; ++b) {
        std::size_t to = from;
        while (to < words.size() && words[to].bucket == static_cast<std::uint32_t>(b)) ++to;
        const wx7_slot& target = fresh.slots[static_cast<std::size_t>(b)];
        if (!merge_way) {
            Writer w{wx7_slot_writer_open(target.path, WX7_SAMPLE_BUDGET, {index->unsynced})};
            write_words(w.w, words, from, to, offsets);
            w.finish();
            wx7_dataset_set_bucket(next, target.name, b);
        } else {
            {
                Writer w{wx7_slot_writer_open(scratch.path, WX7_SAMPLE_BUDGET, WX7_SCRATCH)};
                write_words(w.w, words, from, to, offsets);
                w.finish();
            }
            const wx7_slot& old = top.bucket(b);
            wx7_merge_reader* m =
                wx7_merge_open({wx7_word_reader_open_path(old.path[0]), wx7_word_reader_open_path(scratch.path[0])});
            Writer w{nullptr};
            try {
                w.w = wx7_slot_writer_open(target.path, high == 0 ? WX7_SAMPLE_BUDGET_TIER0 : WX7_SAMPLE_BUDGET,
                                           {index->unsynced});
                wx7_merge_copy(m, w.w);
            } catch (...) {
                wx7_merge_close(m);
                throw;
            }
            if (wx7_merge_close(m) != 0) WX7_ABORT(WX7_E_INTERNAL, "flush merge");
            w.finish();
            // The merged entry joins the top tier; the one it replaces becomes free above.
            wx7_dataset_set_tier(next, target.name, high);
            wx7_dataset_set_bucket(next, target.name, b);
            wx7_dataset_set_tier(next, old.name, high + 1);
            wx7_dataset_set_bucket(next, old.name, -1);
        }
        from = to;
    }
    if (merge_way) {
        wx7_dataset_set_tier(next, top.spare().name, high + 1);
        wx7_dataset_set_tier(next, scratch.name, high);
    }
    write_records(index, offsets);
    return maxloc;
}
