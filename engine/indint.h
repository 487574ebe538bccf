// The two number encodings of the index files.
//
// Variable-length number: a value v below 128 is the byte 2v. A larger value
// starts with (2v + 1) mod 256 (low 7 bits, lowest bit 1 = more follows),
// then the remaining bits in groups of 7, lowest first, each byte's top bit
// set when another follows. 100 -> C8; 300 -> 59 02. At most 5 bytes.
//
// Wide number: 8 bytes little-endian; the writer fills the low 4 and zeroes
// the high 4, readers use the low 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xstdio.h"

inline constexpr std::size_t WX7_NUM_MAX = 5;

// Encodes v into out (at least WX7_NUM_MAX bytes); returns the length.
inline std::size_t wx7_num_encode(std::uint32_t v, unsigned char* out) {
    if (v < 128) {
        out[0] = static_cast<unsigned char>(v << 1);
        return 1;
    }
    out[0] = static_cast<unsigned char>((v << 1) | 1);
    v >>= 7;
    std::size_t n = 1;
    while (v >= 128) {
        out[n++] = static_cast<unsigned char>(0x80 | (v & 0x7F));
        v >>= 7;
    }
    out[n++] = static_cast<unsigned char>(v);
    return n;
}

inline void wx7_num_write(wx7_wstream* w, std::uint32_t v) {
    if (w->used + WX7_NUM_MAX > sizeof w->buf) wx7_wflush(w);
    w->used += wx7_num_encode(v, w->buf + w->used);
}

// Result of decoding: the value, or one of these.
inline constexpr std::int64_t WX7_NUM_END = -1;     // end of file before the first byte
inline constexpr std::int64_t WX7_NUM_BROKEN = -2;  // cut short, or more than 32 bits

// Decodes one number from a read stream.
std::int64_t wx7_num_read_slow(wx7_xstream* s, int first);

// A number of one to three bytes at p (three readable): its length, with
// its value in *v; 0 when the number is longer.
inline int wx7_num_short(const unsigned char* p, std::uint32_t* v) {
    const unsigned first = p[0];
    if ((first & 1) == 0) {
        *v = first >> 1;
        return 1;
    }
    const unsigned second = p[1];
    if ((second & 0x80) == 0) {
        *v = (first >> 1) | second << 7;
        return 2;
    }
    const unsigned third = p[2];
    if ((third & 0x80) != 0) return 0;
    *v = (first >> 1) | (second & 0x7F) << 7 | third << 14;
    return 3;
}

inline std::int64_t wx7_num_read(wx7_xstream* s) {
    // Numbers of up to three bytes straight from the window.
    std::uint32_t v;
    if (s->end - s->cur >= 3) {
        if (const int n = wx7_num_short(s->cur, &v)) {
            s->cur += n;
            return v;
        }
    }
    int first = wx7_xgetc(s);
    if (first < 0) return WX7_NUM_END;
    if ((first & 1) == 0) return first >> 1;
    return wx7_num_read_slow(s, first);
}

// Decodes one number from memory [p, end); advances p. Same results.
std::int64_t wx7_num_decode(const unsigned char*& p, const unsigned char* end);

inline void wx7_wide_encode(std::uint32_t v, unsigned char* out) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
    for (int i = 4; i < 8; ++i) out[i] = 0;
}

inline std::uint32_t wx7_wide_decode(const unsigned char* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}
