// Excel 97-2003 workbooks (BIFF8, stream "Workbook") and Excel 5/95
// (BIFF5, stream "Book"): every worksheet under its name, a line per row,
// cells separated by tabs, as the xlsx reader gives them. Shared strings,
// labels, numbers and the cached results of formulas; the formulas
// themselves are left out. Cells are written in the order of their records,
// which Excel keeps by row and column, so nothing is collected.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binary_fields.h"
#include "compound_file.h"
#include "converters.h"
#include "convkit.h"
#include "text_decode.h"
#include "text_sink.h"

namespace convkit {

namespace {

enum Record : std::uint16_t {
    rec_formula = 0x0006,
    rec_eof = 0x000A,
    rec_filepass = 0x002F,
    rec_continue = 0x003C,
    rec_codepage = 0x0042,
    rec_boundsheet = 0x0085,
    rec_mulrk = 0x00BD,
    rec_rstring = 0x00D6,
    rec_sst = 0x00FC,
    rec_labelsst = 0x00FD,
    rec_number = 0x0203,
    rec_label = 0x0204,
    rec_boolerr = 0x0205,
    rec_string = 0x0207,
    rec_rk = 0x027E,
    rec_bof = 0x0809,
};

constexpr std::uint16_t bof_worksheet = 0x0010;

// The record at a position of the stream: its type, and its data with the
// data of the CONTINUE records that follow it (kept apart: a string cut by
// a record boundary starts again with its own flags byte).
struct RecordData {
    std::uint16_t type = 0;
    std::vector<std::string_view> parts;
    std::size_t end = 0;  // position of the next record
};

RecordData read_record(Fields stream, std::size_t at) {
    RecordData record;
    if (!stream.has(at, 4)) return record;
    record.type = stream.u16(at);
    std::size_t length = stream.u16(at + 2);
    record.parts.push_back(stream.bytes(at + 4, length));
    at += 4 + length;
    while (stream.has(at, 4) && stream.u16(at) == rec_continue) {
        length = stream.u16(at + 2);
        record.parts.push_back(stream.bytes(at + 4, length));
        at += 4 + length;
    }
    record.end = std::min(at, stream.size());
    return record;
}

// Reads the data of a record and its continuations in order.
class RecordReader {
public:
    explicit RecordReader(const RecordData& record) : parts_(record.parts) {}

    bool u8(std::uint8_t& value) {
        if (!next_part()) return false;
        value = static_cast<std::uint8_t>(parts_[part_][at_++]);
        return true;
    }
    bool u16(std::uint16_t& value) {
        std::uint8_t low, high;
        if (!u8(low) || !u8(high)) return false;
        value = static_cast<std::uint16_t>(low | high << 8);
        return true;
    }
    bool u32(std::uint32_t& value) {
        std::uint16_t low, high;
        if (!u16(low) || !u16(high)) return false;
        value = low | std::uint32_t{high} << 16;
        return true;
    }
    bool skip(std::size_t count) {
        while (count > 0) {
            if (!next_part()) return false;
            const std::size_t step = std::min(count, parts_[part_].size() - at_);
            at_ += step;
            count -= step;
        }
        return true;
    }

    // A BIFF8 string of `count` characters after its flags: 8-bit or 16-bit
    // characters, rich-text runs and phonetic data skipped; a continuation
    // record inside the characters starts with a new flags byte.
    bool unicode(std::size_t count, std::string& utf8) {
        std::uint8_t flags;
        if (!u8(flags)) return false;
        std::uint16_t runs = 0;
        std::uint32_t extended = 0;
        if ((flags & 0x08) && !u16(runs)) return false;
        if ((flags & 0x04) && !u32(extended)) return false;
        bool wide = flags & 0x01;
        for (std::size_t i = 0; i < count; ++i) {
            if (at_ == parts_[part_].size()) {  // the characters go on in the next record
                if (part_ + 1 >= parts_.size()) return false;
                ++part_;
                at_ = 0;
                if (!u8(flags)) return false;
                wide = flags & 0x01;
            }
            std::uint16_t c = 0;
            if (wide) {
                if (!u16(c)) return false;
            } else {
                std::uint8_t byte;
                if (!u8(byte)) return false;
                c = byte;
            }
            append_utf8(utf8, c);
        }
        return skip(4 * std::size_t{runs}) && skip(extended);
    }

    // A BIFF5 string: `count` 8-bit characters in the workbook's code page.
    bool bytes(std::size_t count, std::string& raw) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t byte;
            if (!u8(byte)) return false;
            raw += static_cast<char>(byte);
        }
        return true;
    }

private:
    // Moves past exhausted parts; false at the end of the data.
    bool next_part() {
        while (part_ < parts_.size() && at_ == parts_[part_].size()) {
            ++part_;
            at_ = 0;
        }
        return part_ < parts_.size();
    }

    static void append_utf8(std::string& out, char32_t c) {
        // Surrogates are written as they are; TextSink::put_utf8 turns the
        // malformed bytes into blanks.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    const std::vector<std::string_view>& parts_;
    std::size_t part_ = 0, at_ = 0;
};

// The cells of one sheet as they come: a line per row, tabs between cells.
class SheetText {
public:
    SheetText(const std::string& name, TextSink& sink) : sink_(sink) {
        sink_.end_line();
        sink_.put_utf8(name);
        sink_.line_break();
    }
    ~SheetText() { sink_.end_line(); }

    void cell(std::uint16_t row, std::string_view utf8) {
        if (utf8.empty()) return;
        if (row == row_ && any_) sink_.put(U'\t');
        else sink_.end_line();
        sink_.put_utf8(utf8);
        row_ = row;
        any_ = true;
    }

private:
    TextSink& sink_;
    std::uint16_t row_ = 0;
    bool any_ = false;
};

double from_bits(std::uint32_t low, std::uint32_t high) {
    const std::uint64_t bits = low | std::uint64_t{high} << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string format_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string number(std::uint32_t low, std::uint32_t high) { return format_number(from_bits(low, high)); }

// A compressed number: a 30-bit integer or the high bits of a double,
// perhaps hundredths.
std::string rk_number(std::uint32_t rk) {
    double value = (rk & 0x02) ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2) : from_bits(0, rk & ~3u);
    if (rk & 0x01) value /= 100;
    return format_number(value);
}

class Workbook {
public:
    Workbook(Fields stream, bool biff8) : stream_(stream), biff8_(biff8) {}

    std::int32_t convert(TextSink& sink) {
        std::size_t at = 0;
        std::int32_t result = read_globals(at);
        if (result != DA_OK) return result;
        // The sheets follow the globals, each from its BOF record to its EOF.
        while (at < stream_.size() && !sink.full()) {
            RecordData record = read_record(stream_, at);
            if (record.parts.empty()) break;
            if (record.type == rec_bof) {
                auto name = sheet_names_.find(at);
                at = read_sheet(record.end, name == sheet_names_.end() ? nullptr : &name->second, sink);
            } else {
                at = record.end;
            }
        }
        return DA_OK;
    }

private:
    std::int32_t read_globals(std::size_t& at) {
        RecordData bof = read_record(stream_, 0);
        if (bof.type != rec_bof && bof.type != 0x0209 && bof.type != 0x0409) return DA_ERR_DAMAGED;
        at = bof.end;
        while (at < stream_.size()) {
            RecordData record = read_record(stream_, at);
            if (record.parts.empty()) return DA_ERR_DAMAGED;
            at = record.end;
            RecordReader data(record);
            switch (record.type) {
            case rec_eof:
                return DA_OK;
            case rec_filepass:
                return DA_ERR_PROTECTED;
            case rec_codepage: {
                std::uint16_t page;
                if (data.u16(page) && page != 1200 && page != 1252) {
                    if (auto named = encoding_named("CP" + std::to_string(page))) code_page_ = *named;
                }
                break;
            }
            case rec_boundsheet: {
                std::uint32_t position;
                std::uint8_t state, kind, length;
                std::string name;
                if (data.u32(position) && data.u8(state) && data.u8(kind) && data.u8(length) && kind == 0 &&
                    string_of(data, length, name))
                    sheet_names_[position] = name;
                break;
            }
            case rec_sst:
                read_shared_strings(data);
                break;
            default:
                break;
            }
        }
        return DA_OK;
    }

    // Shared strings: a count, then the strings one after another across
    // the continuation records. Damage ends the table; cells that refer
    // past it stay empty.
    void read_shared_strings(RecordReader& data) {
        std::uint32_t total, unique;
        if (!data.u32(total) || !data.u32(unique)) return;
        for (std::uint32_t i = 0; i < unique; ++i) {
            std::uint16_t length;
            std::string text;
            if (!data.u16(length) || !data.unicode(length, text)) return;
            shared_.push_back(std::move(text));
        }
    }

    // A label's text: BIFF8 strings carry their flags, BIFF5 strings are
    // 8-bit text in the workbook's code page.
    bool string_of(RecordReader& data, std::size_t length, std::string& utf8) {
        if (biff8_) return data.unicode(length, utf8);
        std::string raw;
        if (!data.bytes(length, raw)) return false;
        utf8 = to_utf8(raw, code_page_);
        return true;
    }

    std::size_t read_sheet(std::size_t at, const std::string* name, TextSink& sink) {
        std::optional<SheetText> sheet;
        if (name) sheet.emplace(*name, sink);
        bool pending_string = false;  // a formula's text result follows in a STRING record
        std::uint16_t pending_row = 0;
        std::size_t embedded = 0;  // depth of embedded charts, skipped with their own BOF and EOF
        while (at < stream_.size() && !sink.full()) {
            RecordData record = read_record(stream_, at);
            if (record.parts.empty()) break;
            at = record.end;
            if (record.type == rec_eof) {
                if (embedded == 0) break;
                --embedded;
                continue;
            }
            if (record.type == rec_bof) ++embedded;
            if (!sheet || embedded > 0) continue;
            RecordReader data(record);
            std::uint16_t row, column, format, length;
            std::string text;
            if (record.type == rec_string && pending_string) {
                if (data.u16(length) && string_of(data, length, text)) sheet->cell(pending_row, text);
                pending_string = false;
                continue;
            }
            pending_string = false;
            if (!data.u16(row) || !data.u16(column) || !data.u16(format)) continue;
            std::uint32_t low, high;
            std::uint8_t value, error;
            switch (record.type) {
            case rec_labelsst:
                if (data.u32(low) && low < shared_.size()) sheet->cell(row, shared_[low]);
                break;
            case rec_label:
            case rec_rstring:
                if (data.u16(length) && string_of(data, length, text)) sheet->cell(row, text);
                break;
            case rec_number:
                if (data.u32(low) && data.u32(high)) sheet->cell(row, number(low, high));
                break;
            case rec_rk:
                if (data.u32(low)) sheet->cell(row, rk_number(low));
                break;
            case rec_mulrk:  // pairs of value and next format, up to the last column's number
                while (data.u32(low)) {
                    sheet->cell(row, rk_number(low));
                    if (!data.u16(format)) break;
                }
                break;
            case rec_boolerr:
                if (data.u8(value) && data.u8(error) && !error) sheet->cell(row, value ? "TRUE" : "FALSE");
                break;
            case rec_formula:
                if (!data.u32(low) || !data.u32(high)) break;
                if ((high >> 16) != 0xFFFF) {
                    sheet->cell(row, number(low, high));
                } else if ((low & 0xFF) == 0) {
                    pending_string = true;
                    pending_row = row;
                } else if ((low & 0xFF) == 1) {
                    sheet->cell(row, (low >> 16 & 0xFF) ? "TRUE" : "FALSE");
                }
                break;
            default:
                break;
            }
        }
        return at;
    }

    Fields stream_;
    bool biff8_;
    Encoding code_page_;  // of BIFF5 text; Windows-1252 unless the workbook names another
    std::vector<std::string> shared_;
    std::map<std::size_t, std::string> sheet_names_;  // by the position of the sheet's BOF record
};

}  // namespace

std::int32_t convert_excel(std::string_view bytes, TextSink& sink) {
    CompoundFile file;
    if (!file.open(bytes)) return DA_ERR_DAMAGED;
    std::vector<unsigned char> stream;
    bool biff8 = file.read_stream(u"Workbook", DA_MAX_INPUT, &stream);
    if (!biff8 && !file.read_stream(u"Book", DA_MAX_INPUT, &stream)) return DA_ERR_DAMAGED;
    return Workbook(Fields(stream), biff8).convert(sink);
}

}  // namespace convkit
