// Legacy binary documents for the tests and the benchmark, built in memory
// in the formats' published layouts: Word, Excel and PowerPoint 97-2003 as
// compound files with the records the readers use; WordPerfect 5.1, Lotus
// 1-2-3 style worksheets and Windows Write files as libwpd and libwps read
// them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace convkit_testkit {

// How tracked changes mark a piece of text: not at all, inserted or
// deleted in its character properties, or deleted by the piece's own
// property modifier (as fast saves leave it).
enum class Revision { none, inserted, deleted, deleted_piece };

// A piece of a Word document's text: 8-bit (Windows-1252) or UTF-16.
struct WordPiece {
    std::u16string text;
    bool eight_bit = false;
    Revision revision = Revision::none;
};

// A Word 97 document whose characters are the pieces in order; the bytes
// of the pieces are stored in the reverse order, as a fast save leaves
// them. Character properties, when a piece has a revision mark, are one
// page of runs, a run per piece. `flags` are or-ed into the FIB's flags
// (0x0100: encrypted).
std::string word_document(const std::vector<WordPiece>& pieces, std::uint16_t flags = 0);

// One record of a BIFF8 stream: type and data.
std::string biff_record(std::uint16_t type, const std::string& data);

// A BIFF8 workbook of worksheets (name, cell records), with the shared
// strings (8-bit when they fit, split over a CONTINUE record when long);
// `globals` are extra records of the workbook globals.
std::string excel_workbook(const std::vector<std::pair<std::string, std::vector<std::string>>>& sheets,
                           const std::vector<std::u16string>& shared, const std::string& globals = "");

// Cell records of a sheet.
std::string label_sst(std::uint16_t row, std::uint16_t column, std::uint32_t index);
std::string number_cell(std::uint16_t row, std::uint16_t column, double value);
std::string rk_cell(std::uint16_t row, std::uint16_t column, std::uint32_t rk);
std::string label_cell(std::uint16_t row, std::uint16_t column, const std::u16string& text);
std::string string_formula(std::uint16_t row, std::uint16_t column, const std::u16string& result);
std::string bool_cell(std::uint16_t row, std::uint16_t column, bool value);

// A PowerPoint record: `instance`, `type`, data; a container when
// `container`.
std::string ppt_record(std::uint16_t type, const std::string& data, bool container = false,
                       std::uint16_t instance = 0);

struct Slide {
    std::vector<std::u16string> outline;  // placeholder texts, kept in the document's slide list
    std::vector<std::u16string> boxes;    // texts of the slide's own text boxes
    std::vector<std::u16string> notes;    // its notes page ({} for none)
};

// A presentation of `slides` in order, with a master slide whose prompt
// text must not come out. With `stale_copy`, an earlier edit holds an older
// version of the first slide ("Outdated words") that the last edit replaced.
std::string powerpoint(const std::vector<Slide>& slides, bool stale_copy = false);

// UTF-16 text, little-endian bytes.
std::string utf16le(const std::u16string& text);

// WordPerfect 5.1: the 16-byte prefix and the text right behind it; "\n"
// ends a paragraph. `encryption` non-zero marks the file encrypted.
std::string wordperfect(const std::string& text, unsigned encryption = 0);

// WordPerfect 6: the header, an index of one prefix packet, the document
// summary (tag and value per field: 17 descriptive name, 5 author, 46
// subject, 26 keywords), then the ASCII text; "\n" ends a paragraph.
std::string wordperfect6(const std::string& text, const std::vector<std::pair<unsigned, std::string>>& summary);

// A Lotus-style worksheet: the BOF record with `version` (0x0406 1-2-3
// WK1, 0x0404 Works or 1-2-3 WKS, 0x5120 Quattro Pro WQ1), the labels of
// column A by row, and the number `number` in B1.
std::string worksheet(unsigned version, const std::vector<std::pair<int, std::string>>& labels, int number);

// A sheet of a multi-sheet workbook: labels of column A by row, and the
// number in B1.
struct WorkSheet {
    std::vector<std::pair<int, std::string>> labels;
    int number = 0;
};

// Lotus 1-2-3 for DOS and Windows: the BOF record of 26 bytes with
// `version` (0x1000 release 3, WK3; 0x1002 release 4, WK4) and the number
// of sheets, then per sheet its labels and an 80-bit number.
std::string lotus_workbook(unsigned version, const std::vector<WorkSheet>& sheets);

// Quattro Pro for Windows: the BOF record with `version` (0x1001 WB1,
// 0x1002 WB2, 0x1007 WB3), then each sheet between its begin and end
// records. Version 0x1007 is the "PerfectOffice_MAIN" stream of a compound
// file, as Quattro Pro 7 and later store it.
std::string quattro_notebook(unsigned version, const std::vector<WorkSheet>& sheets);

// Windows Write: the 128-byte header, the text, one page of character and
// one of paragraph properties, each with a single run over the whole text.
std::string write_document(const std::string& text);

}  // namespace convkit_testkit
