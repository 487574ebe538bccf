#include "fat_index.h"

#include <fcntl.h>
#include <unistd.h>

#include "little_endian.h"
#include "file_range.h"

namespace {

constexpr std::uint16_t kMostEntries = 64;
constexpr std::size_t kNameChars = 16;
constexpr std::size_t kAddressChars = 128;
constexpr std::uint32_t kNameAt = 33;     // behind the entry's data offset B
constexpr std::uint32_t kAddressAt = 8;   // behind the entry's key offset A

// A text of at most `most` characters at `offset`, up to a line end (or a
// zero); shorter at the end of the file.
std::string text_at(int fd, std::uint64_t offset, std::size_t most) {
    std::string text(most, '\0');
    ssize_t got = pread(fd, text.data(), most, static_cast<off_t>(offset));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::size_t end = text.find_first_of(std::string("\r\n\0", 3));
    if (end != std::string::npos) text.resize(end);
    return text;
}

bool read_u16_at(int fd, std::uint64_t offset, std::uint16_t* value) {
    std::string bytes;
    if (!read_range(fd, offset, 2, &bytes)) return false;
    *value = read_u16(reinterpret_cast<const unsigned char*>(bytes.data()));
    return true;
}

// Moves to the next page whose entry count is at most 64.
bool next_page(FatWalk& walk) {
    do {
        if (walk.pageSize == 0 || walk.pageOffset > UINT32_MAX - walk.pageSize) return false;
        walk.pageOffset += walk.pageSize;
        if (!read_u16_at(walk.fd, walk.pageOffset, &walk.count)) return false;
    } while (walk.count > kMostEntries);
    walk.next = 0;
    return true;
}

}  // namespace

FatWalk::~FatWalk() {
    if (fd >= 0) close(fd);
}

bool fat_open(FatWalk& walk, const std::string& directory) {
    walk.fd = directory.empty() ? -1 : open((directory + "/fat.db").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (walk.fd < 0) return false;
    std::string bytes;
    // The value is taken as the rules take it, in 32-bit arithmetic.
    walk.pageSize = read_range(walk.fd, 14, 4, &bytes)
                        ? read_u32(reinterpret_cast<const unsigned char*>(bytes.data())) << 8
                        : 0;
    return true;
}

bool fat_next_slot(FatWalk& walk, FatSlot* slot) {
    if (walk.ended) return false;
    while (walk.next >= walk.count) {
        if (!next_page(walk)) {
            walk.ended = true;
            return false;
        }
    }
    const std::uint16_t i = walk.next++;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    if (!read_u16_at(walk.fd, walk.pageOffset + 2 + 4u * i, &a) ||
        !read_u16_at(walk.fd, walk.pageOffset + 4 + 4u * i, &b)) {
        walk.ended = true;
        return false;
    }
    const std::uint32_t table = 4u * walk.count + 2;
    *slot = FatSlot();
    slot->usable = a > table && a < walk.pageSize && b > table && b < walk.pageSize;
    if (!slot->usable) return true;
    slot->name = text_at(walk.fd, std::uint64_t{walk.pageOffset} + b + kNameAt, kNameChars);
    slot->address = text_at(walk.fd, std::uint64_t{walk.pageOffset} + a + kAddressAt, kAddressChars);
    return true;
}
