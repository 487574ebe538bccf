// A redirected-input object over bytes in memory, and the kit driven over
// it the way the conversion worker drives it.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "convkit.h"

namespace convkit_testkit {

struct MemoryIo {
    RIO_HEADER header;  // first, as the kit expects
    std::string bytes;
    std::size_t position = 0;
    std::uint32_t max_slice = std::numeric_limits<std::uint32_t>::max();  // most bytes one read delivers
    std::int32_t fail_with = 0;  // non-zero: every read answers this
    int closes = 0;

    explicit MemoryIo(std::string content);
    MemoryIo(const MemoryIo&) = delete;
    MemoryIo& operator=(const MemoryIo&) = delete;
};

struct Converted {
    std::int32_t result = DA_OK;  // the first non-zero result of the sequence
    std::string text;             // Windows-1252
    int pieces = 0;
};

// DAOpenDocument, DASetOption(fallback), TAOpenText, reads of at most
// `piece` bytes until TA_LAST_PIECE, TACloseText, DACloseDocument. The kit
// must be initialised.
Converted convert_memory(const std::string& content, std::uint16_t fallback = DA_FORMAT_STRINGS,
                         std::uint32_t piece = 65520);

}  // namespace convkit_testkit
