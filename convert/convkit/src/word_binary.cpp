// Word 97-2003 documents: the text of the "WordDocument" stream in
// character order through the piece table, which also covers fast-saved
// files whose text lies out of order. Word 6 and 95 files give the text of
// their last full save.
#include <algorithm>
#include <string>
#include <vector>

#include "binary_fields.h"
#include "compound_file.h"
#include "converters.h"
#include "convkit.h"
#include "platform/codepage.h"
#include "text_sink.h"

namespace convkit {

namespace {

constexpr std::uint16_t word_ident = 0xA5EC;
constexpr std::uint16_t first_word97_version = 0xC1;  // nFib of Word 97; Word 6 and 95 write 0x65-0x69
constexpr std::uint16_t flag_encrypted = 0x0100, flag_table1 = 0x0200;
constexpr std::uint16_t flag_obfuscated = 0x8000;

// Revision marking of character properties: the sprm that marks text as
// deleted by a tracked change, and its index in a piece's one-sprm
// property modifier.
constexpr std::uint16_t sprm_deleted = 0x0800;
constexpr unsigned isprm_deleted = 0x41;
constexpr std::size_t fkp_size = 512;

// One piece of the text: `count` characters from byte `offset` of the
// "WordDocument" stream, 8-bit or UTF-16; `deleted` when the piece's own
// property modifier marks it deleted.
struct Piece {
    std::uint32_t count;
    std::uint32_t offset;
    bool eight_bit;
    bool deleted = false;
};

// Byte ranges [first, second) of the "WordDocument" stream whose characters
// are deleted text of tracked changes, in rising order.
using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Whether the property modifiers `grpprl` set the deleted mark. Operands
// 1 and 0x81 set it (0x81 turns the style's value, which is never deleted).
bool marks_deleted(Fields grpprl) {
    std::size_t at = 0;
    while (grpprl.has(at, 2)) {
        const std::uint16_t sprm = grpprl.u16(at);
        at += 2;
        if (sprm == sprm_deleted) {
            const std::uint8_t operand = grpprl.u8(at);
            return grpprl.has(at, 1) && (operand == 1 || operand == 0x81);
        }
        static constexpr std::size_t sizes[] = {1, 1, 2, 4, 2, 2, 0, 3};
        std::size_t size = sizes[sprm >> 13];
        if (size == 0) size = 1 + std::size_t{grpprl.u8(at)};  // variable: a length byte first
        at += size;
    }
    return false;
}

// Turns Word's characters into text: paragraph, line, page and cell marks
// into line ends and tabs, field codes left out (field results kept),
// anchors of pictures, notes and comments dropped.
class WordText {
public:
    explicit WordText(TextSink& sink) : sink_(sink) {}

    void put(char32_t c) {
        if (c >= 0xD800 && c < 0xDC00) {  // a high surrogate waits for its partner
            flush_high();
            high_ = c;
            return;
        }
        if (c >= 0xDC00 && c < 0xE000 && high_) {
            c = 0x10000 + ((high_ - 0xD800) << 10) + (c - 0xDC00);
            high_ = 0;
        }
        flush_high();
        switch (c) {
        case 0x13:  // field begin: its code follows
            fields_.push_back(true);
            break;
        case 0x14:  // field separator: its result follows
            if (!fields_.empty()) fields_.back() = false;
            break;
        case 0x15:
            if (!fields_.empty()) fields_.pop_back();
            break;
        default:
            if (in_code()) break;
            emit(c);
        }
        last_ = c;
    }

private:
    bool in_code() const { return std::find(fields_.begin(), fields_.end(), true) != fields_.end(); }

    void emit(char32_t c) {
        switch (c) {
        case 0x0D:  // paragraph
        case 0x0B:  // line break
        case 0x0C:  // page or section break
            sink_.line_break();
            break;
        case 0x07:  // end of a cell; twice: end of a table row
            if (last_ == 0x07) sink_.line_break();
            else sink_.put(U'\t');
            break;
        case 0x1E:  // non-breaking hyphen
            sink_.put(U'-');
            break;
        case 0x09:
            sink_.put(U'\t');
            break;
        default:
            // Other control characters anchor pictures, notes, comments and
            // drawn objects (0x01-0x08), or are optional hyphens (0x1F).
            if (c >= 0x20) sink_.put(c);
        }
    }

    void flush_high() {
        if (high_ && !in_code()) sink_.put(U' ');
        high_ = 0;
    }

    TextSink& sink_;
    std::vector<bool> fields_;  // per open field: still in its code
    char32_t high_ = 0;
    char32_t last_ = 0;
};

// The pieces of the piece table in `clx` (the Clx structure). 8-bit
// pieces are marked in bit 30 of their offset, which then counts in
// half-bytes.
bool read_pieces(Fields clx, std::vector<Piece>& pieces) {
    std::size_t at = 0;
    std::vector<bool> deleting;  // per property modifier group before the table
    while (clx.has(at, 1) && clx.u8(at) == 1) {
        if (!clx.has(at + 1, 2)) return false;
        deleting.push_back(marks_deleted(Fields(clx.bytes(at + 3, clx.u16(at + 1)))));
        at += 3 + clx.u16(at + 1);
    }
    if (!clx.has(at, 5) || clx.u8(at) != 2) return false;
    const std::uint32_t length = clx.u32(at + 1);
    at += 5;
    if (!clx.has(at, length) || length < 4) return false;
    const std::size_t count = (length - 4) / 12;
    const std::size_t descriptors = at + 4 * (count + 1);
    pieces.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t start = clx.u32(at + 4 * i), end = clx.u32(at + 4 * (i + 1));
        if (end <= start) return false;  // positions must rise: a looping table is damaged
        const std::uint32_t offset = clx.u32(descriptors + 8 * i + 2);
        const std::uint16_t modifier = clx.u16(descriptors + 8 * i + 6);
        // A modifier is one sprm by index and operand, or names a group.
        const bool deleted = modifier & 1 ? modifier >> 1 < deleting.size() && deleting[modifier >> 1]
                                          : (modifier >> 1 & 0x7F) == isprm_deleted && (modifier >> 8 == 1 || modifier >> 8 == 0x81);
        const bool eight_bit = (offset & 0x40000000) != 0;
        pieces.push_back({end - start, eight_bit ? (offset & 0x3FFFFFFF) / 2 : offset, eight_bit, deleted});
    }
    return true;
}

// The deleted ranges of the character properties: the bin table `bins`
// (PlcBteChpx) names 512-byte pages of the "WordDocument" stream, each
// holding runs of characters (by their byte offsets) and their properties.
Ranges read_deleted(Fields main, Fields bins) {
    Ranges deleted;
    if (bins.size() < 4) return deleted;
    const std::size_t count = (bins.size() - 4) / 8;
    std::vector<bool> seen(main.size() / fkp_size);  // a page listed again is read once
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t page = std::size_t{bins.u32(4 * (count + 1) + 4 * i) & 0x3FFFFF} * fkp_size;
        if (!main.has(page, fkp_size) || seen[page / fkp_size]) continue;
        seen[page / fkp_size] = true;
        const Fields fkp(main.bytes(page, fkp_size));
        const std::size_t runs = fkp.u8(fkp_size - 1);
        if (4 * (runs + 1) + runs > fkp_size - 1) continue;
        for (std::size_t run = 0; run < runs; ++run) {
            const std::size_t chpx = std::size_t{fkp.u8(4 * (runs + 1) + run)} * 2;
            if (chpx == 0 || !marks_deleted(Fields(fkp.bytes(chpx + 1, fkp.u8(chpx))))) continue;
            const std::uint32_t first = fkp.u32(4 * run), end = fkp.u32(4 * (run + 1));
            if (first < end) deleted.push_back({first, end});
        }
    }
    // Sorted and joined, so that the ranges' ends rise too.
    std::sort(deleted.begin(), deleted.end());
    Ranges joined;
    for (const auto& range : deleted) {
        if (!joined.empty() && range.first <= joined.back().second)
            joined.back().second = std::max(joined.back().second, range.second);
        else joined.push_back(range);
    }
    return joined;
}

std::int32_t convert_pieces(Fields text, const std::vector<Piece>& pieces, const Ranges& deleted, TextSink& sink) {
    WordText out(sink);
    // Pieces may share their bytes: the characters read are bounded, not
    // only those delivered (field codes deliver none).
    std::size_t budget = DA_MAX_INPUT;
    for (const Piece& piece : pieces) {
        const std::size_t width = piece.eight_bit ? 1 : 2;
        if (!text.has(piece.offset, std::size_t{piece.count} * width)) return DA_ERR_DAMAGED;
        const std::size_t count = std::min<std::size_t>(piece.count, budget);
        // Deleted text is left out; the ranges after the piece's start are
        // passed in order, as its bytes rise.
        auto range = std::upper_bound(deleted.begin(), deleted.end(), piece.offset,
                                      [](std::uint32_t at, const auto& r) { return at < r.second; });
        for (std::size_t i = 0; i < count && !sink.full() && !piece.deleted; ++i) {
            const std::size_t at = piece.offset + i * width;
            while (range != deleted.end() && range->second <= at) ++range;
            if (range != deleted.end() && range->first <= at) continue;
            out.put(piece.eight_bit ? plat::cp1252_to_unicode(text.u8(at)) : char32_t{text.u16(at)});
        }
        budget -= count;
        if (budget == 0 || sink.full()) break;
    }
    out.put(0x0D);
    return DA_OK;
}

}  // namespace

std::int32_t convert_word(std::string_view bytes, TextSink& sink) {
    CompoundFile file;
    std::vector<unsigned char> main;
    if (!file.open(bytes) || !file.read_stream(u"WordDocument", DA_MAX_INPUT, &main)) return DA_ERR_DAMAGED;
    const Fields fib(main);
    if (!fib.has(0, 32) || fib.u16(0) != word_ident) return DA_ERR_DAMAGED;
    const std::uint16_t version = fib.u16(2), flags = fib.u16(0x0A);
    if (flags & (flag_encrypted | flag_obfuscated)) return DA_ERR_PROTECTED;
    const bool word97 = version >= first_word97_version;

    std::vector<Piece> pieces;
    Ranges deleted;
    if (word97) {
        // The variable parts of the FIB: 16-bit values, 32-bit values (the
        // character counts), then the offset and length pairs; the piece
        // table is pair 33, in the table stream the flags name.
        const std::size_t longs = 34 + 2 * std::size_t{fib.u16(32)};
        const std::size_t pairs = longs + 2 + 4 * std::size_t{fib.u16(longs)} + 2;
        const std::size_t clx_at = pairs + 33 * 8;
        if (!fib.has(clx_at, 8) || fib.u16(pairs - 2) < 34) return DA_ERR_DAMAGED;
        std::vector<unsigned char> table;
        if (!file.read_stream(flags & flag_table1 ? u"1Table" : u"0Table", DA_MAX_INPUT, &table))
            return DA_ERR_DAMAGED;
        const Fields tables(table);
        const std::uint32_t offset = fib.u32(clx_at), length = fib.u32(clx_at + 4);
        if (!tables.has(offset, length) || !read_pieces(Fields(tables.bytes(offset, length)), pieces))
            return DA_ERR_DAMAGED;
        // The character properties' bin table is pair 12.
        const std::size_t bins_at = pairs + 12 * 8;
        deleted = read_deleted(fib, Fields(tables.bytes(fib.u32(bins_at), fib.u32(bins_at + 4))));
    } else {
        // Word 6 and 95: the text of the last full save is one run of 8-bit
        // characters (what later fast saves added is not read).
        const std::uint32_t first = fib.u32(0x18), end = fib.u32(0x1C);
        if (end < first || !fib.has(first, end - first)) return DA_ERR_DAMAGED;
        pieces.push_back({end - first, first, true});
    }
    return convert_pieces(fib, pieces, deleted, sink);
}

}  // namespace convkit
