/*
 * Builds test inputs in memory: summary_stream lays out a property set stream with one section of
 * a code page and text properties, and compound_file wraps one stream in a compound file with one
 * allocation table sector, one directory sector and, for streams under 4096 bytes, a mini table.
 * All numbers are little-endian, and CompoundLayout receives the byte offsets of the parts.
 */
#include "compound_builder.h"

namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::size_t kSector = 512;

void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

void append32(Bytes& bytes, std::uint32_t value) {
    bytes.resize(bytes.size() + 4);
    put32(bytes, bytes.size() - 4, value);
}

void pad4(Bytes& bytes) {
    while (bytes.size() % 4) bytes.push_back(0);
}

void directory_entry(Bytes& file, std::size_t at, const std::u16string& name, std::uint8_t type,
                     std::uint32_t child, std::uint32_t start, std::uint32_t size) {
    for (std::size_t i = 0; i < name.size(); ++i) put16(file, at + 2 * i, name[i]);
    // The stored name length counts bytes including the terminating unit: "Root Entry" has 10
    // units, so 22.
    put16(file, at + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    file[at + 0x42] = type;
    file[at + 0x43] = 1;  // black
    put32(file, at + 0x44, kFree);
    put32(file, at + 0x48, kFree);
    put32(file, at + 0x4C, child);
    put32(file, at + 0x74, start);
    put32(file, at + 0x78, size);
}

}  // namespace

void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

Bytes summary_stream(const SummaryProperties& properties) {
    // Property values first, to know their offsets.
    std::vector<std::pair<std::uint32_t, Bytes>> values;
    if (properties.codePage >= 0) {
        Bytes value;
        append32(value, 0x02);
        // The code page is cut to 16 bits and stored in a 32-bit slot, so 1252 becomes bytes E4 04
        // 00 00.
        append32(value, static_cast<std::uint16_t>(properties.codePage));
        values.emplace_back(1, value);
    }
    for (const auto& [id, text] : properties.texts) {
        Bytes value;
        append32(value, 0x1E);
        // The count includes the terminating zero, and the padding after it keeps the next value
        // 4-byte aligned.
        append32(value, static_cast<std::uint32_t>(text.size() + 1));
        value.insert(value.end(), text.begin(), text.end());
        value.push_back(0);
        pad4(value);
        values.emplace_back(id, value);
    }
    for (const auto& [id, text] : properties.wide) {
        Bytes value;
        append32(value, 0x1F);
        append32(value, static_cast<std::uint32_t>(text.size() + 1));
        for (char16_t unit : text) {
            value.push_back(static_cast<unsigned char>(unit));
            value.push_back(static_cast<unsigned char>(unit >> 8));
        }
        value.push_back(0);
        value.push_back(0);
        pad4(value);
        values.emplace_back(id, value);
    }

    Bytes stream(28, 0);
    put16(stream, 0, 0xFFFE);
    put32(stream, 24, 1);
    const unsigned char fmtid[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                     0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    stream.insert(stream.end(), fmtid, fmtid + 16);
    // The section starts right after the 28 header bytes, the 16-byte identifier and this offset
    // itself: 28 + 16 + 4 = 48.
    append32(stream, 48);

    Bytes section(8 + 8 * values.size(), 0);
    // Offsets count from the section's start, past its 8-byte size and count and 8 bytes per
    // property: with two values the first starts at 24.
    std::uint32_t offset = static_cast<std::uint32_t>(section.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        put32(section, 8 + 8 * i, values[i].first);
        put32(section, 12 + 8 * i, offset);
        offset += static_cast<std::uint32_t>(values[i].second.size());
    }
    for (const auto& value : values) section.insert(section.end(), value.second.begin(), value.second.end());
    put32(section, 0, static_cast<std::uint32_t>(section.size()));
    put32(section, 4, static_cast<std::uint32_t>(values.size()));
    stream.insert(stream.end(), section.begin(), section.end());
    return stream;
}

Bytes compound_file(const Bytes& stream, const std::u16string& name, CompoundLayout* layout) {
    // Example: a 200-byte stream is mini, fills 4 mini sectors of 64 bytes, 256 bytes in 1 data
    // sector at sector 3, so the file is 5 blocks, 2560 bytes; a 5000-byte stream takes 10 sectors
    // from sector 2.
    const bool mini = stream.size() < 4096;
    // Sectors: 0 the allocation table, 1 the directory, 2 the mini table
    // (mini streams only), then the data: the mini stream container or the
    // stream itself.
    const std::uint32_t dataStart = mini ? 3 : 2;
    const std::size_t miniSectors = (stream.size() + 63) / 64;
    const std::size_t dataBytes = mini ? miniSectors * 64 : stream.size();
    const std::uint32_t dataSectors = static_cast<std::uint32_t>((dataBytes + kSector - 1) / kSector);
    const std::size_t sectors = dataStart + dataSectors;
    Bytes file((1 + sectors) * kSector, 0);

    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, file.begin());
    put16(file, 0x18, 0x3E);
    put16(file, 0x1A, 3);
    put16(file, 0x1C, 0xFFFE);
    put16(file, 0x1E, 9);
    put16(file, 0x20, 6);
    put32(file, 0x2C, 1);                       // one allocation table sector
    put32(file, 0x30, 1);                       // directory
    put32(file, 0x38, 4096);
    put32(file, 0x3C, mini ? 2 : kEnd);         // mini table
    put32(file, 0x40, mini ? 1 : 0);
    put32(file, 0x44, kEnd);                    // no index sectors
    // Of the 109 table slots in the header only the first is used, naming sector 0.
    for (std::size_t i = 0; i < 109; ++i) put32(file, 0x4C + 4 * i, i == 0 ? 0 : kFree);

    // The header fills the first 512 bytes, so sector n starts at (n + 1) * 512.
    auto sector = [](std::size_t n) { return (n + 1) * kSector; };
    for (std::size_t i = 0; i < kSector / 4; ++i) put32(file, sector(0) + 4 * i, kFree);
    put32(file, sector(0), kFatSector);
    put32(file, sector(0) + 4, kEnd);
    if (mini) put32(file, sector(0) + 8, kEnd);
    // Data sectors form one chain ending in kEnd: with dataStart 2 and 3 data sectors, entries 2,
    // 3, 4 hold 3, 4, kEnd.
    for (std::uint32_t i = 0; i < dataSectors; ++i)
        put32(file, sector(0) + 4 * (dataStart + i), i + 1 < dataSectors ? dataStart + i + 1 : kEnd);

    // For a mini stream the root entry owns the container sectors and its size is the whole
    // container; otherwise it has none.
    directory_entry(file, sector(1), u"Root Entry", 5, 1, mini ? dataStart : kEnd,
                    mini ? static_cast<std::uint32_t>(dataBytes) : 0);
    // The stream's start is mini sector 0 when mini and a sector number otherwise; its size is the
    // stream's own either way.
    directory_entry(file, sector(1) + 128, name, 2, kFree, mini ? 0 : dataStart,
                    static_cast<std::uint32_t>(stream.size()));
    // Entries 2 and 3 fill the rest of the 512-byte directory sector, their links all kFree.
    for (std::size_t entry = 2; entry < 4; ++entry) {
        put32(file, sector(1) + 128 * entry + 0x44, kFree);
        put32(file, sector(1) + 128 * entry + 0x48, kFree);
        put32(file, sector(1) + 128 * entry + 0x4C, kFree);
    }

    if (mini) {
        for (std::size_t i = 0; i < kSector / 4; ++i) put32(file, sector(2) + 4 * i, kFree);
        // Mini sectors chain 0, 1, ... to kEnd, matching the mini start of 0 in the stream's
        // entry.
        for (std::size_t i = 0; i < miniSectors; ++i)
            put32(file, sector(2) + 4 * i, i + 1 < miniSectors ? static_cast<std::uint32_t>(i + 1) : kEnd);
    }
    std::copy(stream.begin(), stream.end(), file.begin() + static_cast<std::ptrdiff_t>(sector(dataStart)));
    if (layout) *layout = {sector(1), sector(0), mini ? sector(2) : 0, sector(dataStart)};
    return file;
}
