// Word, Excel and PowerPoint 97-2003 documents for the tests, built in
// memory as compound files with the records the readers use.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// A piece of a Word document's text: 8-bit (Windows-1252) or UTF-16.
struct WordPiece {
    std::u16string text;
    bool eight_bit = false;
};

// A Word 97 document whose characters are the pieces in order; the bytes
// of the pieces are stored in the reverse order, as a fast save leaves
// them. `flags` are or-ed into the FIB's flags (0x0100: encrypted).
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

}  // namespace fixtures
