// The samples cursor: walks the entries of a posting-samples or
// count-samples file (entry points into the postings or counts file), and
// finds the last entry before a word by bisection.
#pragma once

#include <string_view>
#include <vector>

#include "isr.h"
#include "subiswf.h"
#include "xstdio.h"

// As a reader: text is the entry's word, loc its number (location or count).
class subisrf_cursor : public wx7_isr {
public:
    // Takes ownership of the stream; stands on the file's first entry.
    explicit subisrf_cursor(wx7_xstream* stream);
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
    // One bisection point per 16384 bytes: the first entry that begins
    // after it (every entry begins right after the 0 byte that ends the
    // previous entry's word), with its word's first eight bytes.
    struct block {
        bool filled = false;
        bool empty = false;  // no entry begins in the rest of the file
        std::int64_t offset = 0;
        std::uint64_t key = 0;
    };
    const block& block_at(std::size_t k);
    // Reads the entry at the stream's position, or stands at the end.
    void take();
    void read_at(std::int64_t offset);

    wx7_xstream* stream_;
    std::vector<block> blocks_;
    wx7_sample entry_{};
};

// The first eight bytes of a word as one big-endian number (zero-padded),
// so that numbers compare like the words' prefixes.
std::uint64_t subisrf_key(std::string_view word);
