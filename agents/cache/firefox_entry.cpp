#include "firefox_entry.h"

#include <charconv>

#include "file_range.h"

namespace {

// The format's numbers are big-endian.
std::uint32_t read_u32_be(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// The data is hashed in chunks of this size; each chunk has a 16-bit hash in
// the metadata, behind the 32-bit hash of the metadata itself.
constexpr std::uint64_t kChunkSize = 256 * 1024;
// Larger metadata is not what the browser writes (its elements are limited
// to 64 KiB): the entry is damaged.
constexpr std::uint64_t kMaxMetadata = 1 << 20;

// The offset of the alternative data ("alt-data" = "<version>;<offset>,<type>"):
// the page's own data ends there.
bool alt_data_offset(std::string_view value, std::uint64_t* offset) {
    const std::size_t semicolon = value.find(';');
    if (semicolon == std::string_view::npos) return false;
    const char* begin = value.data() + semicolon + 1;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(begin, end, *offset);
    return error == std::errc{} && stop != begin;
}

}  // namespace

std::string cache2_key_address(std::string_view key) {
    while (!key.empty()) {
        if (key.front() == ':') return std::string(key.substr(1));
        // A tag's value may hold a comma doubled.
        std::size_t comma = 0;
        for (;;) {
            comma = key.find(',', comma);
            if (comma == std::string_view::npos) return {};
            if (comma + 1 < key.size() && key[comma + 1] == ',') {
                comma += 2;
                continue;
            }
            break;
        }
        key.remove_prefix(comma + 1);
    }
    return {};
}

bool read_cache2_entry(int fd, std::uint64_t fileSize, CacheEntry* out) {
    std::string bytes;
    if (fileSize < 4 || !read_range(fd, fileSize - 4, 4, &bytes)) return false;
    const std::uint64_t dataSize = read_u32_be(reinterpret_cast<const unsigned char*>(bytes.data()));
    const std::uint64_t hashes = 4 + 2 * ((dataSize + kChunkSize - 1) / kChunkSize);
    const std::uint64_t metadataEnd = fileSize - 4;
    if (dataSize > metadataEnd || metadataEnd - dataSize < hashes || metadataEnd - dataSize > kMaxMetadata)
        return false;
    if (!read_range(fd, dataSize + hashes, metadataEnd - dataSize - hashes, &bytes)) return false;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());

    // Version, fetch count, last fetched, last modified, frecency,
    // expiration, key size; versions 2 and 3 add the flags.
    if (bytes.size() < 28) return false;
    const std::uint32_t version = read_u32_be(header);
    if (version < 1 || version > 3) return false;
    const std::size_t headerSize = version == 1 ? 28 : 32;
    if (bytes.size() < headerSize) return false;
    const std::uint64_t keySize = read_u32_be(header + 24);
    // The key is followed by its terminating zero.
    if (keySize >= bytes.size() - headerSize || bytes[headerSize + keySize] != '\0') return false;
    out->address = cache2_key_address(std::string_view(bytes).substr(headerSize, keySize));
    if (!web_address(out->address)) return false;

    // Elements: pairs of zero-terminated texts up to the end of the metadata.
    std::string_view elements = std::string_view(bytes).substr(headerSize + keySize + 1);
    if (!elements.empty() && elements.back() != '\0') return false;
    bool haveHead = false;
    out->bodyOffset = 0;
    out->bodySize = dataSize;
    while (!elements.empty()) {
        const std::size_t nameEnd = elements.find('\0');
        const std::size_t valueEnd = elements.find('\0', nameEnd + 1);
        if (valueEnd == std::string_view::npos) return false;
        const std::string_view name = elements.substr(0, nameEnd);
        const std::string_view value = elements.substr(nameEnd + 1, valueEnd - nameEnd - 1);
        elements.remove_prefix(valueEnd + 1);
        std::uint64_t altOffset = 0;
        if (name == "response-head") {
            haveHead = parse_response_head(value, &out->response);
        } else if (name == "alt-data" && alt_data_offset(value, &altOffset) && altOffset <= dataSize) {
            out->bodySize = altOffset;
        }
    }
    return haveHead;
}
