#include "text_decode.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/codepage.h"
#include "text_sink.h"

namespace convkit {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Text is scanned eight bytes at a time while no byte needs a closer look.
constexpr std::uint64_t each_byte = 0x0101010101010101;
constexpr std::uint64_t high_bits = 0x8080808080808080;

std::uint64_t eight_bytes(std::string_view text, std::size_t i) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    return word;
}

// The high bit of each byte of `word` below 0x20 or above 0x7E. Borrows and
// carries can mark bytes after the first marked one, never before it, so
// the lowest mark (the first byte, the words being little-endian) is exact.
std::uint64_t unprintable_bits(std::uint64_t word) {
    const std::uint64_t below = (word - each_byte * 0x20) & ~word;
    const std::uint64_t above = (word + each_byte) | word;
    return (below | above) & high_bits;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Whether a UTF-8 sequence starting at text[i] is merely cut by the end.
bool cut_at_end(std::string_view text, std::size_t i) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length <= text.size()) return false;
    for (std::size_t k = i + 1; k < text.size(); ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return false;
    return true;
}

void decode_utf16(std::string_view bytes, bool little_endian, auto&& out) {
    auto unit = [&](std::size_t i) -> char32_t {
        auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        return little_endian ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        out(c >= 0xD800 && c <= 0xDFFF ? replacement : c);
    }
    if (i < bytes.size()) out(replacement);
}

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// iconv converters to UTF-8, opened once per charset name and kept. Opening
// one loads its charset's module and closing the last one may unload it, so
// a document that switches between charsets (an RTF file's \ansicpg and
// \mac groups, a message's parts) would otherwise map and unmap modules
// hundreds of times a second. At most `capacity` are kept per thread.
class Converters {
public:
    Converters() = default;
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;
    ~Converters() { clear(); }

    // A converter in its initial state, or no_converter when iconv knows no
    // such charset. It stays the cache's.
    iconv_t get(const std::string& name) {
        auto found = open_.find(name);
        if (found != open_.end()) {
            iconv(found->second, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
            return found->second;
        }
        iconv_t cd = iconv_open("UTF-8", name.c_str());
        if (cd == no_converter) return cd;
        if (open_.size() >= capacity) clear();
        open_.emplace(name, cd);
        return cd;
    }

private:
    static constexpr std::size_t capacity = 64;

    void clear() {
        for (auto& entry : open_) iconv_close(entry.second);
        open_.clear();
    }

    std::unordered_map<std::string, iconv_t> open_;
};

iconv_t converter(const std::string& name) {
    thread_local Converters converters;
    return converters.get(name);
}

// Any other encoding goes through iconv to UTF-8 in slices.
void decode_iconv(std::string_view bytes, const std::string& name, auto&& out) {
    iconv_t cd = converter(name);
    if (cd == no_converter) {
        for (unsigned char b : bytes) out(b < 0x80 ? char32_t(b) : replacement);
        return;
    }
    char slice[16384];
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    auto drain = [&](char* end) {
        std::string_view done(slice, static_cast<std::size_t>(end - slice));
        for (std::size_t i = 0; i < done.size();) {
            char32_t c;
            i += next_utf8(done, i, c);
            out(c);
        }
    };
    while (in_left > 0) {
        char* o = slice;
        std::size_t o_left = sizeof slice;
        std::size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
        int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
        drain(o);
        if (error == EILSEQ) {
            out(replacement);
            ++in, --in_left;
        } else if (error == EINVAL) {
            out(replacement);  // a sequence cut by the end
            break;
        } else if (error != E2BIG && error != 0) {
            break;
        }
    }
}

void decode_each(std::string_view bytes, const Encoding& encoding, auto&& out) {
    switch (encoding.kind) {
    case Encoding::utf8:
        for (std::size_t i = 0; i < bytes.size();) {
            char32_t c;
            i += next_utf8(bytes, i, c);
            out(c);
        }
        break;
    case Encoding::utf16le:
    case Encoding::utf16be:
        decode_utf16(bytes, encoding.kind == Encoding::utf16le, out);
        break;
    case Encoding::cp1252:
        for (unsigned char b : bytes) out(plat::cp1252_to_unicode(b));
        break;
    case Encoding::other:
        decode_iconv(bytes, encoding.name, out);
        break;
    }
}

}  // namespace

std::optional<Encoding> encoding_named(std::string_view label) {
    std::string name = ascii_lower(label);
    name.erase(0, name.find_first_not_of(" \t\"'"));
    name.erase(name.find_last_not_of(" \t\"'") + 1);
    if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8") return Encoding{Encoding::utf8, {}};
    if (name == "utf-16le" || name == "utf-16" || name == "ucs-2" || name == "unicode")
        return Encoding{Encoding::utf16le, {}};
    if (name == "utf-16be") return Encoding{Encoding::utf16be, {}};
    if (name == "windows-1252" || name == "cp1252" || name == "x-cp1252" || name == "iso-8859-1" ||
        name == "iso8859-1" || name == "latin1" || name == "latin-1" || name == "l1" || name == "us-ascii" ||
        name == "ascii" || name == "ansi_x3.4-1968" || name == "cp819" || name == "ibm819")
        return Encoding{Encoding::cp1252, {}};
    if (name.empty()) return std::nullopt;
    if (converter(name) == no_converter) return std::nullopt;
    return Encoding{Encoding::other, name};
}

std::size_t byte_order_mark(std::string_view bytes, Encoding& encoding) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        encoding = Encoding{Encoding::utf8, {}};
        return 3;
    }
    if (bytes.starts_with("\xFF\xFE")) {
        encoding = Encoding{Encoding::utf16le, {}};
        return 2;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        encoding = Encoding{Encoding::utf16be, {}};
        return 2;
    }
    return 0;
}

Encoding sniff_encoding(std::string_view bytes, std::size_t& bom) {
    Encoding encoding;
    bom = byte_order_mark(bytes, encoding);
    if (bom) return encoding;
    for (std::size_t i = 0; i < bytes.size();) {
        if (i + 32 <= bytes.size() &&
            ((eight_bytes(bytes, i) | eight_bytes(bytes, i + 8) | eight_bytes(bytes, i + 16) |
              eight_bytes(bytes, i + 24)) & high_bits) == 0) {
            i += 32;
            continue;
        }
        if (i + 8 <= bytes.size() && (eight_bytes(bytes, i) & high_bits) == 0) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        std::size_t length = next_utf8(bytes, i, c);
        if (c == replacement && length == 1) {
            if (cut_at_end(bytes, i)) break;
            return Encoding{Encoding::cp1252, {}};
        }
        i += length;
    }
    return Encoding{Encoding::utf8, {}};
}

std::size_t next_utf8(std::string_view text, std::size_t i, char32_t& c) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    std::size_t length;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        c = replacement;
        return 1;
    }
    if (i + length > text.size()) {
        c = replacement;
        return 1;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            c = replacement;
            return 1;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = replacement;
        return 1;
    }
    return length;
}

void decode(std::string_view bytes, const Encoding& encoding, TextSink& sink) {
    if (encoding.kind == Encoding::utf8) {
        sink.put_utf8(bytes);
        return;
    }
    if (encoding.kind == Encoding::cp1252) {
        for (std::size_t i = 0; i < bytes.size() && !sink.full();) {
            std::size_t end = printable_run(bytes, i);
            sink.put_plain(bytes.substr(i, end - i));
            if ((i = end) < bytes.size()) sink.put(plat::cp1252_to_unicode(static_cast<unsigned char>(bytes[i++])));
        }
        return;
    }
    decode_each(bytes, encoding, [&](char32_t c) { sink.put(c); });
}

std::string to_utf8(std::string_view bytes, const Encoding& encoding) {
    std::string out;
    out.reserve(bytes.size());
    decode_each(bytes, encoding, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

std::size_t printable_run(std::string_view text, std::size_t i) {
    for (;;) {
        // Eight bytes at a time up to the first byte that is not printable.
        for (; i + 8 <= text.size(); i += 8) {
            if (const std::uint64_t bits = unprintable_bits(eight_bytes(text, i))) {
                i += static_cast<std::size_t>(std::countr_zero(bits)) / 8;
                break;
            }
        }
        if (i + 8 > text.size())
            while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7F) ++i;
        // A tab belongs to the run.
        if (i == text.size() || text[i] != '\t') return i;
        ++i;
    }
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace convkit
