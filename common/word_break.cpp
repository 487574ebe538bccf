// The built-in Western word-breaking set: the code page 1252 case and class
// tables and the word functions over them.
//
// Word breaking runs over every byte of every indexed document, so its
// functions class a step of 16 bytes at once.
#include "builtin_cp1252.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ksd_words.h"

namespace {

constexpr bool in(unsigned b, unsigned first, unsigned last) { return b >= first && b <= last; }

constexpr unsigned char cp1252_class(unsigned b) {
    if (in(b, 0x09, 0x0D)) return CT_SPACE | CT_CONTROL;
    if (b == 0x20) return CT_SPACE | CT_BLANK;
    if (in(b, 0x30, 0x39)) return CT_DIGIT | CT_HEX;
    if (in(b, 0x41, 0x46)) return CT_UPPER | CT_HEX;
    if (in(b, 0x47, 0x5A)) return CT_UPPER;
    if (in(b, 0x61, 0x66)) return CT_LOWER | CT_HEX;
    if (in(b, 0x67, 0x7A)) return CT_LOWER;
    if (b < 0x20 || b == 0x7F) return CT_CONTROL;
    if (b < 0x80) return CT_PUNCT;
    // 0x8E and 0x9E are controls here, and the no-break space 0xA0 is not
    // white space.
    switch (b) {
    case 0x80: case 0x81: case 0x8D: case 0x8E: case 0x8F: case 0x90: case 0x9D: case 0x9E: case 0xA0:
        return CT_CONTROL;
    case 0x8A: case 0x8C: case 0x9F:
        return CT_UPPER;
    case 0x9A: case 0x9C:
        return CT_LOWER;
    case 0xD7: case 0xF7:
        return CT_PUNCT;
    default:
        break;
    }
    if (in(b, 0xC0, 0xDE)) return CT_UPPER;
    if (in(b, 0xDF, 0xFF)) return CT_LOWER;
    return CT_PUNCT;  // 0x82-0x89, 0x8B, 0x91-0x99, 0x9B, 0xA1-0xBF
}

constexpr unsigned char cp1252_upper(unsigned b) {
    if (in(b, 0x61, 0x7A) || in(b, 0xE0, 0xF6) || in(b, 0xF8, 0xFE)) return static_cast<unsigned char>(b - 0x20);
    if (b == 0x9A) return 0x8A;
    if (b == 0x9C) return 0x8C;
    if (b == 0xFF) return 0x9F;
    return static_cast<unsigned char>(b);
}

constexpr unsigned char cp1252_lower(unsigned b) {
    if (in(b, 0x41, 0x5A) || in(b, 0xC0, 0xD6) || in(b, 0xD8, 0xDE)) return static_cast<unsigned char>(b + 0x20);
    if (b == 0x8A) return 0x9A;
    if (b == 0x8C) return 0x9C;
    if (b == 0x9F) return 0xFF;
    return static_cast<unsigned char>(b);
}

// A table indexable from -128 to 255: entries -128..-2 repeat 128..254 so that
// a signed and an unsigned char reach the same entry; entry -1 is given.
struct SignedTable {
    unsigned char entry[384];
};

template <typename Map>
constexpr SignedTable make_table(Map map, unsigned char minus_one) {
    SignedTable table{};
    for (int i = -128; i <= 255; ++i)
        table.entry[i + 128] = i == -1 ? minus_one : map(static_cast<unsigned char>(i));
    return table;
}

constexpr SignedTable kUpper = make_table(cp1252_upper, cp1252_upper(0xFF));
constexpr SignedTable kLower = make_table(cp1252_lower, cp1252_lower(0xFF));
constexpr SignedTable kClass = make_table(cp1252_class, 0);

struct WordTable {
    bool word[256];
};

constexpr WordTable make_word_table() {
    WordTable table{};
    for (unsigned b = 0; b < 256; ++b) table.word[b] = (cp1252_class(b) & CT_WORD) != 0;
    return table;
}

constexpr WordTable kWordChars = make_word_table();

constexpr bool is_word_char(unsigned char b) { return kWordChars.word[b]; }

// Word breaking classes 16 bytes per step into a bit mask and takes a
// word's edges from it, so that the branches at a word's edges are decided
// once per step rather than once per byte; nothing is allocated or copied.
constexpr int kStep = 16;

// The word characters of the 7-bit range are the letters and digits, which
// the vector classing below tests by comparison.
constexpr bool ascii_word_chars_are_letters_and_digits() {
    for (unsigned b = 0; b < 0x80; ++b)
        if (kWordChars.word[b] != (in(b, '0', '9') || in(b, 'A', 'Z') || in(b, 'a', 'z'))) return false;
    return true;
}
static_assert(ascii_word_chars_are_letters_and_digits());

// Bit i set when p[i] is a word character, for i < kStep. The 7-bit bytes
// of a step are classed together by two range comparisons; a byte of 128
// or above (rare in most text) takes a table lookup.
unsigned word_mask(const unsigned char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // x in [low, low + n) as one signed comparison: x - low + 0x80 < -128 + n.
    // Bytes of 128 and above never pass either range.
    const __m128i digit =
        _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(0x80 - '0')), _mm_set1_epi8(-128 + 10));
    const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8(0x80 - 'a')),
                                          _mm_set1_epi8(-128 + 26));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
    for (auto high = static_cast<unsigned>(_mm_movemask_epi8(v)); high; high &= high - 1) {
        const int i = std::countr_zero(high);
        bits |= unsigned{kWordChars.word[p[i]]} << i;
    }
    return bits;
#else
    unsigned bits = 0;
    for (int i = 0; i < kStep; ++i) bits |= unsigned{kWordChars.word[p[i]]} << i;
    return bits;
#endif
}

// The first byte in [p, end) that is (or is not) a word character.
const unsigned char* find_first(const unsigned char* p, const unsigned char* const end, bool wordChar) {
    for (; end - p >= kStep; p += kStep) {
        const unsigned bits = wordChar ? word_mask(p) : ~word_mask(p) & 0xFFFFu;
        if (bits) return p + std::countr_zero(bits);
    }
    while (p != end && is_word_char(*p) != wordChar) ++p;
    return p;
}

// The ASCII spelling of an accented or special letter, or null for a byte
// that stays as it is.
constexpr const char* ascii_spelling(unsigned char b) {
    if (in(b, 0xC0, 0xC5)) return "A";
    if (in(b, 0xC8, 0xCB)) return "E";
    if (in(b, 0xCC, 0xCF)) return "I";
    if (in(b, 0xD2, 0xD6)) return "O";
    if (in(b, 0xD9, 0xDC)) return "U";
    if (in(b, 0xE0, 0xE5)) return "a";
    if (in(b, 0xE8, 0xEB)) return "e";
    if (in(b, 0xEC, 0xEF)) return "i";
    if (in(b, 0xF2, 0xF6)) return "o";
    if (in(b, 0xF9, 0xFC)) return "u";
    switch (b) {
    case 0xC6: return "AE";
    case 0xC7: return "C";
    case 0xD0: return "D";
    case 0xD1: return "N";
    case 0xD8: return "O";
    case 0xDD: case 0x9F: return "Y";
    case 0xDE: return "TH";
    case 0xDF: return "ss";
    case 0x8A: return "S";
    case 0x8C: return "OE";
    case 0x9A: return "s";
    case 0x9C: return "oe";
    case 0xE6: return "ae";
    case 0xE7: return "c";
    case 0xF0: return "d";
    case 0xF1: return "n";
    case 0xF8: return "o";
    case 0xFD: case 0xFF: return "y";
    case 0xFE: return "th";
    default: return nullptr;
    }
}

}  // namespace

const unsigned char* const kCp1252ToUpper = kUpper.entry + 128;
const unsigned char* const kCp1252ToLower = kLower.entry + 128;
const unsigned char* const kCp1252Ctype = kClass.entry + 128;

extern "C" {

char SpaceCharENU() { return ' '; }

int NextWordENU(const unsigned char* buffer, std::uint32_t length, const unsigned char** wordStart,
                std::uint32_t* wordLength) {
    if (!buffer || !wordStart || !wordLength) return 0;
    const unsigned char* const end = buffer + length;
    const unsigned char* start = nullptr;
    const unsigned char* p = buffer;
    for (; end - p >= kStep; p += kStep) {
        const unsigned bits = word_mask(p);
        if (!bits) continue;
        // Most words begin and end within one step.
        const unsigned skip = static_cast<unsigned>(std::countr_zero(bits));
        const unsigned rest = (~bits & 0xFFFFu) >> skip;
        start = p + skip;
        p = rest ? start + std::countr_zero(rest) : find_first(p + kStep, end, false);
        break;
    }
    if (!start) {
        start = find_first(p, end, true);
        if (start == end) return 0;
        p = find_first(start + 1, end, false);
    }
    *wordStart = start;
    *wordLength = static_cast<std::uint32_t>(p - start);
    // A word that runs up to the end of the buffer may go on in the caller's
    // next piece of text.
    return p != end ? 1 : 0;
}

int RemoveWhiteSpaceENU(const unsigned char* buffer, std::uint32_t length, const unsigned char** firstWordChar) {
    if (!buffer || !firstWordChar) return 0;
    const unsigned char* const first = find_first(buffer, buffer + length, true);
    if (first == buffer + length) return 0;
    *firstWordChar = first;
    return 1;
}

int IsAttrCharENU(int c) {
    const auto b = static_cast<unsigned char>(c);
    // Under a single-byte code page the printable test admits exactly the
    // 7-bit printable characters, space included.
    return is_word_char(b) || in(b, 0x20, 0x7E) ? 1 : 0;
}

int cp1252_string_to_ascii(const char* text, char* out, std::uint32_t outSize) {
    if (!text || !out) return -1;
    std::uint32_t pos = 0;
    int replaced = 0;
    // Every byte, and the terminating zero, must land before the last byte of
    // `out`.
    const auto put = [&](char c) {
        if (pos + 1 >= outSize) return false;
        out[pos++] = c;
        return true;
    };
    for (const char* p = text; *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (const char* spelling = ascii_spelling(b)) {
            replaced = 1;
            for (const char* s = spelling; *s; ++s)
                if (!put(*s)) return -1;
        } else if (!put(*p)) {
            return -1;
        }
    }
    if (!put('\0')) return -1;
    return replaced;
}

}  // extern "C"
