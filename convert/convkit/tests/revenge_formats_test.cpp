// WordPerfect, Windows Write, Lotus 1-2-3, Works and Quattro Pro files,
// built in the formats' published record layouts, read through libwpd and
// libwps.
#include <gtest/gtest.h>

#include "convkit.h"
#include "memory_io.h"
#include "legacy_documents.h"

using namespace convkit_testkit;

namespace {

struct Case {
    const char* name;
    std::string document;
    std::vector<std::string> present;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Workbooks of several sheets: every sheet's cells, a line per row.
const std::vector<WorkSheet> two_sheets{{{{0, "first sheetword"}, {1, "second row"}}, 42}, {{{0, "other sheet"}}, 7}};
const std::string two_sheets_text = "first sheetword \t42\r\nsecond row \r\nother sheet \t7\r\n";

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
        Case{"wordperfect6", wordperfect6("WordPerfect six text\nSecond line\n", {{17, "Title words"}}),
             {"WordPerfect six text\r\nSecond line\r\n"}},
        Case{"write", write_document("Write document with wriword\r\nSecond line\r\n"),
             {"Write document with wriword\r\nSecond line\r\n"}},
        Case{"lotus_wk1", worksheet(0x0406, {{0, "lotusword label"}, {1, "second cell"}}, 42),
             {"lotusword label", "second cell", "42"}},
        Case{"works_wks", worksheet(0x0404, {{0, "wksword"}}, 7), {"wksword", "7"}},
        Case{"quattro_wq1", worksheet(0x5120, {{0, "wq1 quattroword"}}, 9), {"quattroword", "9"}},
        Case{"lotus_wk3", lotus_workbook(0x1000, two_sheets), {two_sheets_text}},
        Case{"lotus_wk4", lotus_workbook(0x1002, two_sheets), {two_sheets_text}},
        Case{"quattro_wb1", quattro_notebook(0x1001, two_sheets), {two_sheets_text}},
        Case{"quattro_wb2", quattro_notebook(0x1002, two_sheets), {two_sheets_text}},
        Case{"quattro_wb3", quattro_notebook(0x1007, two_sheets), {two_sheets_text}}),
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
