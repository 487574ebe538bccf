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

void wx7_sample_write(wx7_wstream* w, std::uint32_t value, std::uint64_t offset, std::string_view word);
