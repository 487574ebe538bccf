// Character encodings of document bytes, and their decoding to Unicode.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace convkit {

class TextSink;

struct Encoding {
    enum Kind { utf8, utf16le, utf16be, cp1252, other } kind = cp1252;
    std::string name;  // the iconv name, for `other`
};

// The encoding of a charset label ("utf-8", "ISO-8859-1", "windows-1251",
// "CP437", ...); nothing when no converter knows the label. ASCII and
// Latin-1 labels give Windows-1252, their common superset.
std::optional<Encoding> encoding_named(std::string_view label);

// The length of a byte-order mark at the start of `bytes` (0 when none) and
// the encoding it announces.
std::size_t byte_order_mark(std::string_view bytes, Encoding& encoding);

// The encoding of undeclared text: its byte-order mark, else UTF-8 when the
// bytes are well-formed UTF-8 (a sequence cut at the very end is allowed),
// else Windows-1252. `bom` receives the mark's length.
Encoding sniff_encoding(std::string_view bytes, std::size_t& bom);

// One UTF-8 character at text[i]: stores it in `c` and returns its length;
// a malformed byte gives U+FFFD and length 1.
std::size_t next_utf8(std::string_view text, std::size_t i, char32_t& c);

// Decodes bytes into the sink; malformed input becomes U+FFFD.
void decode(std::string_view bytes, const Encoding& encoding, TextSink& sink);

// Decodes bytes into UTF-8 text, for converters that parse markup.
std::string to_utf8(std::string_view bytes, const Encoding& encoding);

// The end of the run of printable ASCII characters (0x20-0x7E) and tabs in
// `text` from `i`: such runs need no conversion.
std::size_t printable_run(std::string_view text, std::size_t i);

// ASCII letters in lower case, other bytes as they are: charset labels, tag
// names and header names compare without case.
std::string ascii_lower(std::string_view text);

}  // namespace convkit
