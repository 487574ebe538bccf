// The samples cursor: walks the entries of a posting-samples or
// count-samples file (entry points into the postings or counts file), and
// finds the last entry before a word by bisection.
#pragma once

#include <string_view>

#include "isr.h"
#include "subiswf.h"
#include "xstdio.h"

// As a reader: text is the entry's word, loc its number (location or count).
class subisrf_cursor : public wx7_isr {
public:
    // Takes ownership of the stream; stands on the file's first entry.
    // `points` are the file's bisection points, shared by its cursors.
    subisrf_cursor(wx7_xstream* stream, wx7_sample_points* points);
    ~subisrf_cursor() override;

    int close_inputs() override;
    int skip_to(std::uint32_t target, std::uint32_t limit) override;
    void next() override;
    void next_word() override { next(); }

    // Stands on the last entry whose word comes before `word`; false (and
    // standing on the first entry) when there is none.
    bool seek_before(std::string_view word);

    // The entry the cursor stands on (valid unless at_end()).
    const wx7_sample& entry() const { return entry_; }

private:
    const wx7_sample_point& point_at(std::size_t k);
    // The offset of the first entry that begins at or after `offset` (> 0),
    // with the stream there; -1 when none does.
    std::int64_t entry_from(std::int64_t offset);
    // Reads the entry at the stream's position, or stands at the end.
    void take();
    void read_at(std::int64_t offset);

    wx7_xstream* stream_;
    wx7_sample_points& points_;
    wx7_sample entry_{};
};

// The first eight bytes of a word as one big-endian number (zero-padded),
// so that numbers compare like the words' prefixes.
std::uint64_t subisrf_key(std::string_view word);
