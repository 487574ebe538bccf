#include "chromium_entry.h"

#include <cctype>

#include "little_endian.h"
#include "file_range.h"

namespace {

constexpr std::uint64_t kInitialMagic = 0xfcfb6d1ba7725c30;
constexpr std::uint64_t kFinalMagic = 0xf4fa6f45970d41d8;
constexpr std::uint32_t kVersion = 5;
// Header: magic, version, key length, key hash, padding; end record: magic,
// flags, CRC-32, stream size, padding (both as x86-64 lays them out).
constexpr std::uint64_t kHeaderSize = 24;
constexpr std::uint64_t kEofSize = 24;
constexpr std::uint32_t kHasKeySha256 = 2;
constexpr std::uint64_t kSha256Size = 32;
constexpr std::uint64_t kMaxKey = 64 * 1024;
constexpr std::uint64_t kMaxHead = 256 * 1024;

struct EndRecord {
    std::uint32_t flags;
    std::uint32_t streamSize;
};

bool read_end_record(int fd, std::uint64_t offset, EndRecord* out) {
    std::string bytes;
    if (!read_range(fd, offset, kEofSize, &bytes)) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (read_u64(p) != kFinalMagic) return false;
    *out = {read_u32(p + 8), read_u32(p + 16)};
    return true;
}

// The raw response head inside stream 0, a pickled record: a 32-bit
// payload size, flags, times and (depending on the flags' version) further
// fields, then the head as a 32-bit length and its bytes, 4-byte aligned.
// The head is found as the first aligned length whose text begins "HTTP/",
// which holds across the record's versions.
bool pickled_head(std::string_view stream, std::string_view* head) {
    for (std::size_t at = 4; at + 9 <= stream.size(); at += 4) {
        const std::uint32_t length = read_u32(reinterpret_cast<const unsigned char*>(stream.data() + at));
        if (stream.compare(at + 4, 5, "HTTP/") == 0 && length <= stream.size() - at - 4) {
            *head = stream.substr(at + 4, length);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string simple_key_address(std::string_view key) {
    // A partitioned key names the top frame's site and the frame's site
    // before the address.
    const std::size_t blank = key.rfind(' ');
    if (blank != std::string_view::npos) {
        if (key.find(' ') == blank) return {};
        key.remove_prefix(blank + 1);
    }
    for (;;) {
        std::size_t digits = 0;
        while (digits < key.size() && std::isdigit(static_cast<unsigned char>(key[digits]))) ++digits;
        if (digits == 0 || digits >= key.size() || key[digits] != '/') break;
        key.remove_prefix(digits + 1);
    }
    return std::string(key);
}

bool read_simple_entry(int fd, std::uint64_t fileSize, CacheEntry* out) {
    std::string bytes;
    if (fileSize < kHeaderSize + 2 * kEofSize || !read_range(fd, 0, kHeaderSize, &bytes)) return false;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    if (read_u64(header) != kInitialMagic || read_u32(header + 8) != kVersion) return false;
    const std::uint64_t keyLength = read_u32(header + 12);
    const std::uint64_t bodyOffset = kHeaderSize + keyLength;
    if (keyLength > kMaxKey || bodyOffset + 2 * kEofSize > fileSize) return false;

    EndRecord head{};
    if (!read_end_record(fd, fileSize - kEofSize, &head)) return false;
    const std::uint64_t sha = head.flags & kHasKeySha256 ? kSha256Size : 0;
    const std::uint64_t headEnd = fileSize - kEofSize - sha;
    if (headEnd < bodyOffset + kEofSize || head.streamSize > headEnd - bodyOffset - kEofSize ||
        head.streamSize > kMaxHead)
        return false;
    const std::uint64_t headOffset = headEnd - head.streamSize;
    EndRecord body{};
    if (!read_end_record(fd, headOffset - kEofSize, &body)) return false;

    if (!read_range(fd, kHeaderSize, keyLength, &bytes)) return false;
    out->address = simple_key_address(bytes);
    if (!web_address(out->address)) return false;
    std::string stream;
    std::string_view raw;
    if (!read_range(fd, headOffset, head.streamSize, &stream) || !pickled_head(stream, &raw) ||
        !parse_response_head(raw, &out->response))
        return false;
    out->bodyOffset = bodyOffset;
    out->bodySize = headOffset - kEofSize - bodyOffset;
    return true;
}
