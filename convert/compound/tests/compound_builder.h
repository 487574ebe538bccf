// Builds small compound files (structured storage, version 3) for tests:
// any streams in the root storage, and "\005SummaryInformation" streams.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct SummaryProperties {
    std::map<std::uint32_t, std::string> texts;      // property id -> 8-bit text (VT_LPSTR)
    std::map<std::uint32_t, std::u16string> wide;    // property id -> UTF-16 text (VT_LPWSTR)
    int codePage = 1252;                             // < 0: no code page property
};

// The property set stream with one section.
Bytes summary_stream(const SummaryProperties& properties);

// Where the parts of a built file lie, so that tests can damage them.
struct CompoundLayout {
    std::size_t directory;   // offset of the first directory sector
    std::size_t fat;         // offset of the first allocation table sector
    std::size_t miniFat;     // offset of the mini allocation table (0 when none)
    std::size_t data;        // offset of the first data sector: the mini stream container, else the first stream
};

using Streams = std::vector<std::pair<std::u16string, Bytes>>;

// A compound file whose root storage holds `streams`, in order: those
// shorter than 4096 bytes in the mini stream, the others in regular sectors.
// Sectors: the allocation table, the directory, the mini table, the mini
// stream container, then the regular streams.
Bytes compound_file(const Streams& streams, CompoundLayout* layout = nullptr);

// A compound file of one stream.
Bytes compound_file(const Bytes& stream, const std::u16string& name = u"\005SummaryInformation",
                    CompoundLayout* layout = nullptr);

void put32(Bytes& bytes, std::size_t at, std::uint32_t value);
