#include "compound_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "little_endian.h"

namespace {

constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kMiniSectorSize = 64;
constexpr std::uint64_t kWhole = std::numeric_limits<std::uint64_t>::max();
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }

bool same_name(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return upper(x) == upper(y);
           });
}

void append_table(const unsigned char* sector, std::size_t size, std::vector<std::uint32_t>* table) {
    for (std::size_t i = 0; i + 4 <= size; i += 4) table->push_back(read_u32(sector + i));
}

}  // namespace

bool CompoundFile::has_signature(std::string_view bytes) {
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

bool CompoundFile::read_at(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (fd_ < 0) {
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        std::memcpy(buffer, bytes_.data() + offset, size);
        return true;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool CompoundFile::read_sector(std::uint32_t sector, unsigned char* buffer) const {
    if (sector >= sectorCount_) return false;
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
    // Writers may leave the last sector short; what is missing reads as zeros.
    const std::size_t present = static_cast<std::size_t>(std::min<std::uint64_t>(sectorSize_, fileSize_ - offset));
    std::memset(buffer + present, 0, sectorSize_ - present);
    return read_at(offset, buffer, present);
}

bool CompoundFile::open(int fd) {
    fd_ = fd;
    bytes_ = {};
    struct stat st {};
    if (fstat(fd, &st) != 0) return open_ = false;
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    return open_ = read_header();
}

bool CompoundFile::open(std::string_view bytes) {
    fd_ = -1;
    bytes_ = bytes;
    fileSize_ = bytes.size();
    return open_ = read_header();
}

bool CompoundFile::read_header() {
    fat_.clear();
    if (fileSize_ < 512) return false;
    unsigned char header[512];
    if (!read_at(0, header, sizeof header) || std::memcmp(header, kSignature, sizeof kSignature) != 0) return false;
    const std::uint16_t sectorShift = read_u16(header + 0x1E);
    if (read_u16(header + 0x1C) != 0xFFFE || (sectorShift != 9 && sectorShift != 12) || read_u16(header + 0x20) != 6)
        return false;
    sectorSize_ = std::size_t{1} << sectorShift;
    if (fileSize_ <= sectorSize_) return false;
    sectorCount_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>((fileSize_ - sectorSize_ + sectorSize_ - 1) / sectorSize_, kMaxRegularSector + 1ull));
    const std::uint32_t fatCount = read_u32(header + 0x2C);
    firstDirectory_ = read_u32(header + 0x30);
    miniCutoff_ = read_u32(header + 0x38);
    firstMiniFat_ = read_u32(header + 0x3C);
    miniFatCount_ = read_u32(header + 0x40);
    if (fatCount == 0 || fatCount > sectorCount_) return false;

    // The sectors of the allocation table: 109 in the header, the rest in a
    // chain of index sectors whose last entry names the next one.
    std::vector<std::uint32_t> fatSectors;
    for (std::size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) {
        const std::uint32_t sector = read_u32(header + 0x4C + 4 * i);
        if (sector > kMaxRegularSector) break;
        fatSectors.push_back(sector);
    }
    std::vector<unsigned char> sector(sectorSize_);
    std::uint32_t next = read_u32(header + 0x44);
    for (std::uint32_t hops = 0; fatSectors.size() < fatCount && next <= kMaxRegularSector; ++hops) {
        if (hops >= sectorCount_ || !read_sector(next, sector.data())) return false;
        const std::size_t perSector = sectorSize_ / 4 - 1;
        for (std::size_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(read_u32(sector.data() + 4 * i));
        next = read_u32(sector.data() + 4 * perSector);
    }
    if (fatSectors.size() < fatCount) return false;

    fat_.reserve(fatSectors.size() * (sectorSize_ / 4));
    for (std::uint32_t fatSector : fatSectors) {
        if (!read_sector(fatSector, sector.data())) return false;
        append_table(sector.data(), sectorSize_, &fat_);
    }
    return true;
}

bool CompoundFile::chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t length,
                         std::size_t unit, std::vector<std::uint32_t>* sectors) const {
    sectors->clear();
    const std::uint64_t needed = length == kWhole ? kWhole : (length + unit - 1) / unit;
    std::uint32_t current = start;
    std::vector<bool> used(table.size(), false);
    while (sectors->size() < needed) {
        if (current == kEndOfChain) return length == kWhole;
        // A chain that comes back to one of its sectors is broken.
        if (current >= table.size() || used[current]) return false;
        used[current] = true;
        sectors->push_back(current);
        current = table[current];
    }
    return true;
}

bool CompoundFile::read_chain(std::uint32_t start, std::uint64_t length, std::vector<unsigned char>* out) const {
    std::vector<std::uint32_t> sectors;
    if (!chain(fat_, start, length, sectorSize_, &sectors)) return false;
    out->resize(sectors.size() * sectorSize_);
    for (std::size_t i = 0; i < sectors.size(); ++i)
        if (!read_sector(sectors[i], out->data() + i * sectorSize_)) return false;
    if (length != kWhole) out->resize(static_cast<std::size_t>(length));
    return true;
}

bool CompoundFile::read_directory(std::vector<Entry>* entries) const {
    std::vector<unsigned char> bytes;
    if (!read_chain(firstDirectory_, kWhole, &bytes)) return false;
    entries->clear();
    for (std::size_t at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize) {
        const unsigned char* raw = bytes.data() + at;
        Entry entry;
        const std::size_t nameBytes = std::min<std::size_t>(read_u16(raw + 0x40), 64);
        for (std::size_t i = 0; i + 1 < nameBytes; i += 2)
            entry.name += static_cast<char16_t>(read_u16(raw + i));
        while (!entry.name.empty() && entry.name.back() == u'\0') entry.name.pop_back();
        entry.type = raw[0x42];
        entry.left = read_u32(raw + 0x44);
        entry.right = read_u32(raw + 0x48);
        entry.child = read_u32(raw + 0x4C);
        entry.start = read_u32(raw + 0x74);
        // Version 3 files (512-byte sectors) may leave garbage in the high half.
        entry.size = sectorSize_ == 512 ? read_u32(raw + 0x78) : read_u64(raw + 0x78);
        entries->push_back(std::move(entry));
    }
    return true;
}

bool CompoundFile::read_mini(const Entry& root, const Entry& stream, std::size_t length,
                             std::vector<unsigned char>* out) const {
    std::vector<unsigned char> miniFatBytes;
    if (!read_chain(firstMiniFat_, kWhole, &miniFatBytes)) return false;
    std::vector<std::uint32_t> miniFat;
    append_table(miniFatBytes.data(), miniFatBytes.size(), &miniFat);

    std::vector<std::uint32_t> miniSectors;
    std::vector<std::uint32_t> container;
    if (!chain(miniFat, stream.start, length, kMiniSectorSize, &miniSectors) ||
        !chain(fat_, root.start, root.size, sectorSize_, &container))
        return false;

    out->resize(miniSectors.size() * kMiniSectorSize);
    std::vector<unsigned char> sector(sectorSize_);
    std::size_t loaded = container.size();  // index into `container` of the sector in `sector`
    for (std::size_t i = 0; i < miniSectors.size(); ++i) {
        const std::uint64_t offset = static_cast<std::uint64_t>(miniSectors[i]) * kMiniSectorSize;
        const std::uint64_t index = offset / sectorSize_;
        if (index >= container.size()) return false;
        if (index != loaded) {
            if (!read_sector(container[index], sector.data())) return false;
            loaded = static_cast<std::size_t>(index);
        }
        std::memcpy(out->data() + i * kMiniSectorSize, sector.data() + offset % sectorSize_, kMiniSectorSize);
    }
    out->resize(length);
    return true;
}

bool CompoundFile::find_stream(std::u16string_view name, std::vector<Entry>* entries, std::size_t* index) const {
    if (!open_ || !read_directory(entries) || entries->empty() || (*entries)[0].type != kRootEntry) return false;

    // The root's children form a tree of siblings; walk all of it, each
    // entry once, whatever links a damaged file holds.
    std::vector<bool> visited(entries->size(), false);
    std::vector<std::uint32_t> pending{(*entries)[0].child};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoStream || id >= entries->size() || visited[id]) continue;
        visited[id] = true;
        const Entry& entry = (*entries)[id];
        if (entry.type == kStreamEntry && same_name(entry.name, name)) {
            *index = id;
            return true;
        }
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
    return false;
}

bool CompoundFile::has_stream(std::u16string_view name) const {
    std::vector<Entry> entries;
    std::size_t index;
    return find_stream(name, &entries, &index);
}

bool CompoundFile::read_stream(std::u16string_view name, std::size_t limit, std::vector<unsigned char>* out) const {
    std::vector<Entry> entries;
    std::size_t index;
    if (!find_stream(name, &entries, &index)) return false;
    const Entry& entry = entries[index];
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, limit));
    if (entry.size < miniCutoff_) return read_mini(entries[0], entry, length, out);
    return read_chain(entry.start, length, out);
}
