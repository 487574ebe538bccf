#include "indint.h"

// Continuation bytes after the first: together with its 7 bits they must
// stay within 32 bits (7 + 4 * 7 = 35 bits, the top 3 must be zero).
static std::int64_t finish(std::uint64_t value) {
    return value > 0xFFFFFFFFu ? WX7_NUM_BROKEN : static_cast<std::int64_t>(value);
}

std::int64_t wx7_num_read_slow(wx7_xstream* s, int first) {
    std::uint64_t value = static_cast<unsigned>(first) >> 1;
    for (int shift = 7; shift <= 28; shift += 7) {
        int c = wx7_xgetc(s);
        if (c < 0) return WX7_NUM_BROKEN;
        value |= static_cast<std::uint64_t>(c & 0x7F) << shift;
        if ((c & 0x80) == 0) return finish(value);
    }
    return WX7_NUM_BROKEN;
}

std::int64_t wx7_num_decode(const unsigned char*& p, const unsigned char* end) {
    if (p >= end) return WX7_NUM_END;
    unsigned first = *p++;
    std::uint64_t value = first >> 1;
    if ((first & 1) == 0) return static_cast<std::int64_t>(value);
    for (int shift = 7; shift <= 28; shift += 7) {
        if (p >= end) return WX7_NUM_BROKEN;
        unsigned c = *p++;
        value |= static_cast<std::uint64_t>(c & 0x7F) << shift;
        if ((c & 0x80) == 0) return finish(value);
    }
    return WX7_NUM_BROKEN;
}
