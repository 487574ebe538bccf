#include "isrpf.h"

#include <algorithm>

#include "abort.h"
#include "iswf.h"
#include "isrp_mem.h"
#include "isrp_or.h"
#include "isrp_sum.h"
#include "ISRP_NUL.h"
#include "subisrf.h"

namespace {

enum slot_file { kPostings = 0, kPostingSamples = 1, kCounts = 2, kCountSamples = 3 };

wx7_xstream* duplicate(const wx7_slot& slot, int file) {
    wx7_xstream* s = wx7_xdup(wx7_slot_stream(slot, file));
    if (!s) WX7_ABORT(WX7_E_OPEN, slot.path[file].c_str());
    return s;
}

struct word_reader_closer {
    void operator()(wx7_word_reader* r) const { wx7_word_reader_close(r); }
};
using word_reader_ptr = std::unique_ptr<wx7_word_reader, word_reader_closer>;

// A cursor over a postings or counts file with its samples, standing on the
// first word not less than `from` (false when the file has none).
bool enter(wx7_word_reader* file, subisrf_cursor& samples, std::string_view from) {
    if (samples.seek_before(from)) {
        wx7_word_reader_enter(file, samples.entry());
        samples.next();
    }
    while (wx7_word_reader_next_word(file))
        if (!(file->text() < from)) return true;
    return false;
}

class word_reader final : public wx7_isr {
public:
    word_reader(const wx7_slot& slot, const std::vector<wx7_locmap_entry>* map)
        : file_(wx7_word_reader_open(duplicate(slot, kPostings))),
          samples_(duplicate(slot, kPostingSamples), &slot.points[0]),
          map_(map && !map->empty() ? map : nullptr) {}

    // Stands on the word's first location; false when the slot lacks it.
    bool open(std::string_view word) {
        if (!enter(file_.get(), samples_, word) || file_->text() != word) return false;
        isr_set_text(*this, word);
        loc = report(file_->value);
        return true;
    }

    int close_inputs() override {
        int rc = wx7_word_reader_close(file_.release()) < 0 ? -1 : 0;
        if (samples_.close_inputs() < 0) rc = -1;
        return rc;
    }

    int skip_to(std::uint32_t target, std::uint32_t) override {
        if (at_end() || loc >= target) return 1;
        const std::uint32_t wanted = map_ ? wx7_locmap_unmap(*map_, target) : target;
        jump(wanted);
        std::uint32_t before;
        const int found = wx7_word_reader_skip(file_.get(), wanted, &before);
        prev = report(before);
        if (found) {
            loc = report(file_->value);
        } else {
            set_end();
        }
        return 1;
    }

    // Appends this location and all that follow (a slot without a location
    // map) and ends the reader.
    void read_rest(std::vector<std::uint32_t>* out) {
        if (at_end()) return;
        wx7_word_reader_rest(file_.get(), out);
        set_end();
    }

    void next() override {
        if (at_end()) return;
        prev = loc;
        if (wx7_word_reader_next(file_.get())) {
            loc = report(file_->value);
        } else {
            set_end();
        }
    }

private:
    // Moves the file to the last sample of this word that lies beyond where
    // it stands and below the target.
    void jump(std::uint32_t wanted) {
        bool found = false;
        wx7_sample to;
        while (!samples_.at_end() && samples_.loc < wanted && samples_.text == text) {
            if (samples_.loc > file_->value) {
                to = samples_.entry();
                found = true;
            }
            samples_.next();
        }
        if (found) wx7_word_reader_enter(file_.get(), to);
    }

    std::uint32_t report(std::uint32_t stored) const { return map_ ? wx7_locmap_map(*map_, stored) : stored; }

    word_reader_ptr file_;
    subisrf_cursor samples_;
    const std::vector<wx7_locmap_entry>* map_;
};

class count_reader : public wx7_isr {
public:
    explicit count_reader(const wx7_slot& slot)
        : file_(wx7_word_reader_open(duplicate(slot, kCounts))),
          samples_(duplicate(slot, kCountSamples), &slot.points[1]) {}

    void open(std::string_view from) {
        if (enter(file_.get(), samples_, from)) {
            stand();
        } else {
            set_end();
        }
    }

    int close_inputs() override {
        int rc = wx7_word_reader_close(file_.release()) < 0 ? -1 : 0;
        if (samples_.close_inputs() < 0) rc = -1;
        return rc;
    }

    void next_word() override {
        if (at_end()) return;
        if (wx7_word_reader_next_word(file_.get())) {
            stand();
        } else {
            set_end();
        }
    }
    int skip_to(std::uint32_t, std::uint32_t) override { return 1; }
    void next() override { next_word(); }

private:
    void stand() {
        isr_set_text(*this, file_->text());
        loc = std::min<std::uint32_t>(file_->value, 0xFFFFFFFEu);
    }

    word_reader_ptr file_;
    subisrf_cursor samples_;
};

// A word's readers of several tiers, holding ascending, disjoint ranges,
// read one after the other; the previous location carries over from one
// to the next.
class chain_reader final : public wx7_isr {
public:
    chain_reader(std::string_view text, std::vector<std::unique_ptr<word_reader>> segments)
        : segments_(std::move(segments)) {
        isr_set_text(*this, text);
        settle();
    }

    int close_inputs() override {
        int rc = 0;
        for (auto& segment : segments_)
            if (isr_close(std::move(segment)) < 0) rc = -1;
        return rc;
    }

    int skip_to(std::uint32_t target, std::uint32_t limit) override {
        if (at_end() || loc >= target) return 1;
        while (at_ < segments_.size()) {
            word_reader& segment = *segments_[at_];
            segment.skip_to(target, limit);
            if (!segment.at_end()) {
                loc = segment.loc;
                return 1;
            }
            leave();
        }
        set_end();
        return 1;
    }

    void next() override {
        if (at_end()) return;
        word_reader& segment = *segments_[at_];
        segment.next();
        if (segment.at_end()) {
            leave();
            settle();
        } else {
            loc = segment.loc;
        }
    }

    // Worked out when asked: most moves of a word never need it.
    std::uint32_t prev_location() override {
        if (at_ == segments_.size()) return passed_;
        return std::max(passed_, segments_[at_]->prev_location());
    }

private:
    // Passes an exhausted segment; its last location may be the previous one.
    void leave() {
        passed_ = std::max(passed_, segments_[at_]->prev_location());
        ++at_;
    }

    void settle() {
        while (at_ < segments_.size() && segments_[at_]->at_end()) leave();
        if (at_ == segments_.size()) {
            set_end();
        } else {
            loc = segments_[at_]->loc;
        }
    }

    std::vector<std::unique_ptr<word_reader>> segments_;
    std::size_t at_ = 0;
    std::uint32_t passed_ = 0;  // the largest previous location of the segments passed
};

// A word's reader over one slot; null when the slot lacks the word.
std::unique_ptr<word_reader> open_word(const wx7_slot& slot, std::string_view word,
                                       const std::vector<wx7_locmap_entry>* map) {
    auto r = std::make_unique<word_reader>(slot, map);
    if (r->open(word)) return r;
    isr_close_checked(std::move(r));
    return nullptr;
}

bool is_marker_prefix(std::string_view prefix) {
    for (std::string_view m : {WX7_ENDDOC, WX7_BEGBIG, WX7_BIGEND, WX7_DELETED})
        if (m.starts_with(prefix)) return true;
    return false;
}

}  // namespace

isr_ptr isrpf_open(const wx7_slot& slot, std::string_view word, const std::vector<wx7_locmap_entry>* map) {
    return open_word(slot, word, map);
}

isr_ptr isrpf_open_counts(const wx7_slot& slot, std::string_view from) {
    auto r = std::make_unique<count_reader>(slot);
    r->open(from);
    return r;
}

namespace {

// The number of document records, nearly: every record but each data
// file's first has a step. Sizing the document ends by it before they are
// read spares copying them as they grow, and the memory of the copies.
std::size_t records_stored(const wx7_index& index) {
    std::size_t records = 0;
    for (int i = 0; i < index.data_used; ++i) records += index.data[static_cast<std::size_t>(i)].steps + 1;
    return records;
}

// A word's readers over all tiers.
isr_ptr tiers_of(wx7_index* index, std::string_view word) {
    const int bucket = wx7_word_bucket(word, index->buckets);
    const std::vector<wx7_locmap_entry>* map = index->locmap_used ? &index->map : nullptr;
    std::vector<std::unique_ptr<word_reader>> tiers;
    for (int t = 0; t < index->tiers_in_use; ++t) {
        const wx7_slot& slot = index->tiers[static_cast<std::size_t>(t)].bucket(bucket);
        if (auto r = open_word(slot, word, slot.locmap ? map : nullptr)) tiers.push_back(std::move(r));
    }
    // Every flush puts newer documents on top and merges join neighbouring
    // tiers, so the tiers hold ascending, disjoint ranges of locations: read
    // one after the other, they give what their union would.
    if (tiers.empty()) return isrp_nul_open();
    if (tiers.size() == 1) return std::move(tiers.front());
    return std::make_unique<chain_reader>(word, std::move(tiers));
}

}  // namespace

isr_ptr isrpf_word(wx7_index* index, std::string_view word) {
    if (word.empty() || word.size() > WX7_MAX_WORD) return isrp_nul_open();
    // Every search walks the document ends, mostly in short steps: they are
    // read from the files once and kept with the index.
    if (word == WX7_ENDDOC && !index->locmap_used) {
        if (!index->document_ends) index->document_ends = isrpf_locations(index, word, records_stored(*index));
        return isrp_mem_open(word, std::span<const std::uint32_t>(*index->document_ends));
    }
    return tiers_of(index, word);
}

std::vector<std::uint32_t> isrpf_locations(wx7_index* index, std::string_view word, std::size_t count) {
    std::vector<std::uint32_t> out;
    out.reserve(count);
    if (word.empty() || word.size() > WX7_MAX_WORD) return out;
    if (index->locmap_used) {
        isr_ptr reader = tiers_of(index, word);
        for (; !reader->at_end(); reader->next()) out.push_back(reader->loc);
        isr_close_checked(std::move(reader));
        return out;
    }
    // The tiers hold ascending, disjoint ranges: one list after the other.
    const int bucket = wx7_word_bucket(word, index->buckets);
    for (int t = 0; t < index->tiers_in_use; ++t)
        if (auto r = open_word(index->tiers[static_cast<std::size_t>(t)].bucket(bucket), word, nullptr)) {
            r->read_rest(&out);
            isr_close_checked(std::move(r));
        }
    return out;
}

namespace {

// The sum of every tier's count list over some buckets, from `from`.
isr_ptr count_lists(wx7_index* index, const std::vector<int>& buckets, std::string_view from) {
    std::vector<isr_ptr> lists;
    for (int t = 0; t < index->tiers_in_use; ++t)
        for (int b : buckets) lists.push_back(isrpf_open_counts(index->tiers[static_cast<std::size_t>(t)].bucket(b), from));
    return isrp_sum_open(std::move(lists));
}

}  // namespace

isr_ptr isrpf_wordlist(wx7_index* index, std::string_view prefix) {
    std::vector<int> buckets;
    if (prefix.size() < 5) {
        for (int b = 0; b < index->buckets; ++b) buckets.push_back(b);
    } else {
        buckets.push_back(wx7_word_bucket(prefix, index->buckets));
        if (is_marker_prefix(prefix) && buckets.front() != index->buckets - 1) buckets.push_back(index->buckets - 1);
    }
    return count_lists(index, buckets, prefix);
}

std::uint32_t isrpf_count(wx7_index* index, std::string_view word) {
    // A whole word lives in the one bucket its hash names, short or not.
    if (word.empty() || word.size() > WX7_MAX_WORD) return 0;
    isr_ptr list = count_lists(index, {wx7_word_bucket(word, index->buckets)}, word);
    const std::uint32_t count = !list->at_end() && list->text == word ? list->loc : 0;
    isr_close_checked(std::move(list));
    return count;
}
