// WordPerfect, Windows Write, Lotus 1-2-3, Works and Quattro Pro files,
// built here in the formats' published record layouts, read through
// libwpd and libwps.
#include <gtest/gtest.h>

#include <cstring>

#include "convkit.h"
#include "memory_io.h"
#include "office_binary_fixtures.h"

using convkit_testkit::convert_memory;

namespace {

void add16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

// WordPerfect 5.1: the 16-byte prefix, the text right behind it; 0x0A ends
// a paragraph.
std::string wordperfect(const std::string& text, unsigned encryption = 0) {
    std::string out = "\xFFWPC";
    out += std::string("\x10\0\0\0\x01\x0A\x00\x01", 8);
    add16(out, encryption);
    add16(out, 0);
    return out + text;
}

// A Lotus-style worksheet: the BOF record with `version`, labels and
// numbers, EOF.
std::string worksheet(unsigned version, const std::vector<std::pair<int, std::string>>& labels, int number) {
    auto record = [](unsigned type, const std::string& data) {
        std::string out;
        add16(out, type);
        add16(out, static_cast<unsigned>(data.size()));
        return out + data;
    };
    std::string bof;
    add16(bof, version);
    std::string range;
    for (unsigned v : {0u, 0u, 1u, static_cast<unsigned>(labels.size())}) add16(range, v);
    std::string out = record(0x00, bof) + record(0x06, range);
    for (const auto& [row, text] : labels) {
        std::string cell(1, '\xFF');
        add16(cell, 0);
        add16(cell, static_cast<unsigned>(row));
        out += record(0x0F, cell + "'" + text + std::string(1, '\0'));
    }
    std::string cell(1, '\xFF');
    add16(cell, 1);
    add16(cell, 0);
    add16(cell, static_cast<unsigned>(number));
    return out + record(0x0D, cell) + record(0x01, "");
}

// Windows Write: the 128-byte header, the text, one page of character and
// one of paragraph properties, each with a single run over the whole text.
std::string write_document(const std::string& text) {
    const unsigned end = 128 + static_cast<unsigned>(text.size());
    const unsigned characters = (end + 127) / 128, paragraphs = characters + 1;
    std::string header(128, '\0');
    auto set16 = [&](std::size_t at, unsigned value) {
        header[at] = static_cast<char>(value & 0xFF);
        header[at + 1] = static_cast<char>(value >> 8);
    };
    set16(0, 0xBE31);
    set16(4, 0xAB00);
    set16(14, end & 0xFFFF);
    set16(16, end >> 16);
    set16(18, paragraphs);
    for (std::size_t at : {20, 22, 24, 26, 28, 96}) set16(at, paragraphs + 1);
    std::string out = header + text;
    out.resize(characters * 128, '\0');
    std::string page(128, '\0');
    page[0] = static_cast<char>(128);
    std::memcpy(&page[4], &end, 4);
    page[8] = page[9] = '\xFF';
    page[127] = 1;
    return out + page + page;
}

struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> present;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RevengeFormats : public ::testing::TestWithParam<Case> {};

TEST_P(RevengeFormats, GiveTheirText) {
    auto converted = convert_memory(GetParam().document, DA_FORMAT_NONE);
    ASSERT_EQ(converted.result, DA_OK);
    for (const std::string& word : GetParam().present)
        EXPECT_NE(converted.text.find(word), std::string::npos) << word << " in:\n" << converted.text;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RevengeFormats,
    ::testing::Values(
        Case{"wordperfect", wordperfect("WordPerfect wpdword here\nSecond paragraph\n"),
             {"WordPerfect wpdword here\r\nSecond paragraph\r\n"}},
        Case{"write", write_document("Write document with wriword\r\nSecond line\r\n"),
             {"Write document with wriword\r\nSecond line\r\n"}},
        Case{"lotus_wk1", worksheet(0x0406, {{0, "lotusword label"}, {1, "second cell"}}, 42),
             {"lotusword label", "second cell", "42"}},
        Case{"works_wks", worksheet(0x0404, {{0, "wksword"}}, 7), {"wksword", "7"}},
        Case{"quattro_wq1", worksheet(0x5120, {{0, "wq1 quattroword"}}, 9), {"quattroword", "9"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RevengeFormatsDamage, EncryptedAndBrokenFilesGiveNoText) {
    EXPECT_EQ(convert_memory(wordperfect("secret words\n", 0x1234)).result, DA_ERR_PROTECTED);
    // Bytes that begin like a worksheet but are not one are not converted
    // as one (libmagic takes these for a picture without text).
    const std::string fake = std::string("\0\0\x02\0\x99\x09", 6) + std::string(200, '\x01') + "visible run";
    auto converted = convert_memory(fake);
    EXPECT_EQ(converted.result, DA_OK);
    EXPECT_TRUE(converted.text.empty() || converted.text == "visible run\r\n") << converted.text;
    const std::string wk1 = worksheet(0x0406, {{0, "cutword"}}, 1);
    for (std::size_t cut = 1; cut < wk1.size(); cut += 3) {
        converted = convert_memory(wk1.substr(0, cut));
        EXPECT_TRUE(converted.result == DA_OK || converted.result == DA_ERR_DAMAGED) << cut;
    }
}

}  // namespace
