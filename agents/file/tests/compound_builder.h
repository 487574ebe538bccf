// Builds small compound files (structured storage, version 3) holding a
// "\005SummaryInformation" stream, for the tests of the summary reader.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct SummaryProperties {
    std::map<std::uint32_t, std::string> texts;      // property id -> 8-bit text (VT_LPSTR)
    std::map<std::uint32_t, std::u16string> wide;    // property id -> UTF-16 text (VT_LPWSTR)
    int codePage = 1252;                             // < 0: no code page property
};

// The property set stream with one section.
Bytes summary_stream(const SummaryProperties& properties);

// A compound file whose root storage holds `stream` under `name`: in the
// mini stream when it is shorter than 4096 bytes, else in regular sectors.
// `fields` tell where the parts lie, so that tests can damage them.
struct CompoundLayout {
    std::size_t directory;   // offset of the directory sector
    std::size_t fat;         // offset of the allocation table sector
    std::size_t miniFat;     // offset of the mini allocation table (0 when none)
    std::size_t data;        // offset of the first data sector
};
Bytes compound_file(const Bytes& stream, const std::u16string& name = u"\005SummaryInformation",
                    CompoundLayout* layout = nullptr);

void put32(Bytes& bytes, std::size_t at, std::uint32_t value);
