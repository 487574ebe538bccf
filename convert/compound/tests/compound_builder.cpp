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
        append32(value, static_cast<std::uint16_t>(properties.codePage));
        values.emplace_back(1, value);
    }
    for (const auto& [id, text] : properties.texts) {
        Bytes value;
        append32(value, 0x1E);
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
    append32(stream, 48);

    Bytes section(8 + 8 * values.size(), 0);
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

Bytes compound_file(const Streams& streams, CompoundLayout* layout) {
    auto sectors_of = [](std::size_t bytes) { return (bytes + kSector - 1) / kSector; };
    // The mini stream: the short streams one after another in 64-byte units.
    std::vector<std::uint32_t> miniStart(streams.size(), 0);
    std::size_t miniUnits = 0;
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (streams[i].second.size() < 4096) {
            miniStart[i] = static_cast<std::uint32_t>(miniUnits);
            miniUnits += (streams[i].second.size() + 63) / 64;
        }
    const std::size_t dirSectors = sectors_of(128 * (streams.size() + 1));
    const std::size_t miniFatSectors = sectors_of(4 * miniUnits);
    const std::size_t containerSectors = sectors_of(64 * miniUnits);
    std::size_t bigSectors = 0;
    for (const auto& stream : streams)
        if (stream.second.size() >= 4096) bigSectors += sectors_of(stream.second.size());
    std::size_t fatSectors = 1;
    while (fatSectors * (kSector / 4) < fatSectors + dirSectors + miniFatSectors + containerSectors + bigSectors)
        ++fatSectors;
    const std::size_t total = fatSectors + dirSectors + miniFatSectors + containerSectors + bigSectors;
    Bytes file((1 + total) * kSector, 0);
    auto sector = [](std::size_t n) { return (n + 1) * kSector; };

    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(signature, signature + 8, file.begin());
    put16(file, 0x18, 0x3E);
    put16(file, 0x1A, 3);
    put16(file, 0x1C, 0xFFFE);
    put16(file, 0x1E, 9);
    put16(file, 0x20, 6);
    put32(file, 0x2C, static_cast<std::uint32_t>(fatSectors));
    put32(file, 0x30, static_cast<std::uint32_t>(fatSectors));  // directory
    put32(file, 0x38, 4096);
    const std::size_t miniFatAt = fatSectors + dirSectors;
    put32(file, 0x3C, miniUnits ? static_cast<std::uint32_t>(miniFatAt) : kEnd);
    put32(file, 0x40, static_cast<std::uint32_t>(miniFatSectors));
    put32(file, 0x44, kEnd);  // no index sectors
    for (std::size_t i = 0; i < 109; ++i)
        put32(file, 0x4C + 4 * i, i < fatSectors ? static_cast<std::uint32_t>(i) : kFree);

    // The allocation table: every run of sectors chained, the table's own marked.
    for (std::size_t i = 0; i < fatSectors * (kSector / 4); ++i) put32(file, sector(0) + 4 * i, kFree);
    auto chain = [&](std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            put32(file, sector(0) + 4 * (first + i),
                  i + 1 < count ? static_cast<std::uint32_t>(first + i + 1) : kEnd);
    };
    for (std::size_t i = 0; i < fatSectors; ++i) put32(file, sector(0) + 4 * i, kFatSector);
    chain(fatSectors, dirSectors);
    chain(miniFatAt, miniFatSectors);
    const std::size_t containerAt = miniFatAt + miniFatSectors;
    chain(containerAt, containerSectors);

    for (std::size_t i = 0; i < dirSectors * 4; ++i) {
        put32(file, sector(fatSectors) + 128 * i + 0x44, kFree);
        put32(file, sector(fatSectors) + 128 * i + 0x48, kFree);
        put32(file, sector(fatSectors) + 128 * i + 0x4C, kFree);
    }
    directory_entry(file, sector(fatSectors), u"Root Entry", 5, streams.empty() ? kFree : 1,
                    miniUnits ? static_cast<std::uint32_t>(containerAt) : kEnd,
                    static_cast<std::uint32_t>(64 * miniUnits));
    std::size_t next = containerAt + containerSectors;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const Bytes& data = streams[i].second;
        const std::size_t at = sector(fatSectors) + 128 * (i + 1);
        std::uint32_t start;
        if (data.size() < 4096) {
            start = miniStart[i];
            const std::size_t units = (data.size() + 63) / 64;
            for (std::size_t u = 0; u < units; ++u)
                put32(file, sector(miniFatAt) + 4 * (start + u),
                      u + 1 < units ? static_cast<std::uint32_t>(start + u + 1) : kEnd);
            std::copy(data.begin(), data.end(), file.begin() + static_cast<std::ptrdiff_t>(sector(containerAt) + 64 * start));
        } else {
            start = static_cast<std::uint32_t>(next);
            chain(next, sectors_of(data.size()));
            std::copy(data.begin(), data.end(), file.begin() + static_cast<std::ptrdiff_t>(sector(next)));
            next += sectors_of(data.size());
        }
        directory_entry(file, at, streams[i].first, 2, kFree, start, static_cast<std::uint32_t>(data.size()));
        if (i + 1 < streams.size()) put32(file, at + 0x48, static_cast<std::uint32_t>(i + 2));
    }
    if (miniFatSectors)
        for (std::size_t i = miniUnits; i < miniFatSectors * (kSector / 4); ++i) put32(file, sector(miniFatAt) + 4 * i, kFree);
    if (layout)
        *layout = {sector(fatSectors), sector(0), miniUnits ? sector(miniFatAt) : 0,
                   sector(miniUnits ? containerAt : fatSectors + dirSectors + miniFatSectors)};
    return file;
}

Bytes compound_file(const Bytes& stream, const std::u16string& name, CompoundLayout* layout) {
    return compound_file(Streams{{name, stream}}, layout);
}
