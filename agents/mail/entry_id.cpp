/*
 * Encodes and decodes the entry identifiers of messages, and hashes a message's header into the
 * fingerprint that mbox and MH identifiers carry. An identifier is one byte of folder kind
 * followed by fields separated by NUL bytes. `split` and `number` check those fields when
 * decoding. `mutable_field` decides which header lines `header_fingerprint` leaves out of the
 * hash.
 */
#include "entry_id.h"

#include <array>
#include <charconv>
#include <vector>

namespace {

// Stored in lower case: `mutable_field` folds the line's name to lower case before comparing it
// with these.
constexpr std::array<std::string_view, 9> kMutableFields = {
    "status", "x-status", "x-mozilla-status", "x-mozilla-status2", "x-mozilla-keys",
    "x-keywords", "x-uid", "content-length", "lines"};

// Takes the name before the first colon with trailing blanks and tabs dropped, so "X-UID :"
// matches "x-uid". A line with no colon never matches.
bool mutable_field(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    for (std::string_view field : kMutableFields) {
        if (field.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == field[i];
        }
        if (same) return true;
    }
    return false;
}

// Every NUL ends a part, so "a\0b" gives {"a", "b"}, a trailing NUL gives an empty last part, and
// an empty input gives one empty part.
std::vector<std::string_view> split(std::string_view bytes) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t zero = bytes.find('\0', start);
        parts.push_back(bytes.substr(start, zero == std::string_view::npos ? std::string_view::npos : zero - start));
        if (zero == std::string_view::npos) return parts;
        start = zero + 1;
    }
}

// The whole text must parse in `base`: "12x" and "" both fail, as does a value too big for 64
// bits.
bool number(std::string_view text, std::uint64_t* value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// For example an mbox id with folder "/m", key "120", length 300 and fingerprint 0x1f gives the
// kind byte, then "/m", NUL, "120", NUL, "300", NUL, "1f". A Maildir id stops after the key.
std::string encode_entry_id(const EntryId& id) {
    std::string bytes(1, static_cast<char>(id.kind));
    bytes += id.folder;
    bytes += '\0';
    bytes += id.key;
    if (id.kind != FolderKind::maildir) {
        char digits[24];
        bytes += '\0';
        bytes.append(digits, std::to_chars(digits, digits + sizeof digits, id.length).ptr);
        bytes += '\0';
        bytes.append(digits, std::to_chars(digits, digits + sizeof digits, id.fingerprint, 16).ptr);
    }
    return bytes;
}

bool decode_entry_id(std::string_view bytes, EntryId* id) {
    if (bytes.empty()) return false;
    const auto kind = static_cast<FolderKind>(bytes[0]);
    const std::vector<std::string_view> parts = split(bytes.substr(1));
    EntryId decoded;
    decoded.kind = kind;
    switch (kind) {
        case FolderKind::maildir:
            if (parts.size() != 2) return false;
            break;
        case FolderKind::mh:
        case FolderKind::mbox:
            // Length is decimal and fingerprint hexadecimal, matching what `encode_entry_id`
            // writes.
            if (parts.size() != 4 || !number(parts[2], &decoded.length, 10) ||
                !number(parts[3], &decoded.fingerprint, 16))
                return false;
            break;
        default: return false;
    }
    decoded.folder = parts[0];
    decoded.key = parts[1];
    // The folder must be an absolute path, and the key must not be empty.
    if (decoded.folder.empty() || decoded.folder[0] != '/' || decoded.key.empty()) return false;
    std::uint64_t position = 0;
    // For MH and mbox the key must be a decimal number; the parsed value itself is not kept.
    if (kind != FolderKind::maildir && !number(decoded.key, &position, 10)) return false;
    *id = std::move(decoded);
    return true;
}

// Each byte except carriage returns is folded in by xor and then multiply, so CRLF and LF headers
// hash the same.
std::uint64_t header_fingerprint(std::string_view header) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    auto mix = [&hash](std::string_view bytes) {
        for (unsigned char c : bytes) {
            if (c == '\r') continue;
            hash = (hash ^ c) * 0x100000001b3ull;
        }
    };
    bool skipping = false;
    for (std::size_t start = 0; start < header.size();) {
        std::size_t end = header.find('\n', start);
        end = end == std::string_view::npos ? header.size() : end + 1;
        const std::string_view line = header.substr(start, end - start);
        start = end;
        // The first empty line ends the header; nothing after it is hashed.
        if (line == "\n" || line == "\r\n") break;
        const bool continuation = line[0] == ' ' || line[0] == '\t';
        // `skipping` carries over continuation lines, so a folded value of a left-out field is
        // left out with it.
        if (!continuation) skipping = mutable_field(line);
        if (!skipping) mix(line);
    }
    return hash;
}
