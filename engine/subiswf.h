// Sample files of an index slot: entry points into the postings file (".1")
// and into the word-counts file (".3").
//
// Entry: variable-length number value (a location, or a count), variable-
// length number (offset + 1), the word's bytes and a 0 byte (no prefix
// sharing). The offset is the position in the postings (counts) file right
// after that value's number, so reading on from it yields the next
// difference of the word's list (the list's end for a count).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "wordhash.h"
#include "xstdio.h"

struct wx7_sample {
    std::uint32_t value;   // location or count
    std::uint32_t offset;  // in the postings or counts file, right after the value
    std::uint32_t length;  // of word
    unsigned char word[WX7_MAX_WORD + 1];  // 0-terminated

    std::string_view text() const { return {reinterpret_cast<const char*>(word), length}; }
};

// Reads the next entry: 1, or 0 at the end of the file. A broken entry is
// wx7_abort code 0 with the file's path.
int wx7_sample_read(wx7_xstream* s, wx7_sample* out);

// Bisection points of a samples file, one per 16384 bytes: the first entry
// that begins after that point (every entry begins right after the 0 byte
// that ends the previous entry's word, and no number of an entry holds a 0
// byte), with its word's first eight bytes as a big-endian number. Filled
// by the readers as they need them and kept with the file's slot.
inline constexpr std::int64_t WX7_SAMPLE_POINT_SPACING = 16384;

struct wx7_sample_point {
    bool filled = false;
    bool empty = false;  // no entry begins in the rest of the file
    std::int64_t offset = 0;
    std::uint64_t key = 0;
};

using wx7_sample_points = std::vector<wx7_sample_point>;

void wx7_sample_write(wx7_wstream* w, std::uint32_t value, std::uint64_t offset, std::string_view word);
