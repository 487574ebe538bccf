// Word, Excel and PowerPoint 97-2003: documents written by LibreOffice
// (documents/, made from the sources beside them) and documents built
// here with the structures the readers must handle.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <sstream>

#include "convkit.h"
#include "memory_io.h"
#include "legacy_documents.h"

using convkit_testkit::convert_memory;
using namespace convkit_testkit;

namespace {

std::string document(const std::string& name) {
    const std::string path = std::string(CONVKIT_TEST_DOCUMENTS) + "/" + name;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) {
        gzFile file = gzopen(path.c_str(), "rb");
        std::string bytes;
        char buffer[65536];
        for (int got; file && (got = gzread(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
        if (file) gzclose(file);
        return bytes;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

struct Expected {
    const char* name;
    std::string document;
    std::string text;  // the whole text, Windows-1252
};

void PrintTo(const Expected& c, std::ostream* out) { *out << c.name; }

class OfficeBinary : public ::testing::TestWithParam<Expected> {};

TEST_P(OfficeBinary, GivesTheDocumentsText) {
    auto converted = convert_memory(GetParam().document);
    ASSERT_EQ(converted.result, DA_OK);
    EXPECT_EQ(converted.text, GetParam().text);
}

std::vector<Expected> cases() {
    return {
        {"word_by_libreoffice", document("report.doc"),
         "Quarterly Heading\r\nFirst paragraph with caf\xE9 and \x80" "5.\r\nSecond linked text here.\r\n"
         "cellA1\tcellB1\t\r\ncellA2\tcellB2\t\r\nFootnote-less end.\r\n\r\n"},
        {"excel_by_libreoffice", document("budget.xls"),
         "Budget\r\nItem\tCost\r\nStra\xDF" "enbahn\t1234.5\r\nTotal\t2469\t0\r\nSecond sheet\r\nOther words\t7\r\n"},
        {"powerpoint_by_libreoffice", document("slides.ppt.gz"),
         "Opening slide title\r\nFree text box caf\xE9\r\nsecond line\r\nSpeaker notes one\r\n"
         "Closing slide title\r\nBullet point alpha\r\n"},
        // Pieces out of order in the file, 8-bit and UTF-16, a field whose
        // code is left out and whose result is kept, a table row, anchors
        // and an optional hyphen dropped, a character beyond 16 bits.
        {"word_fast_saved",
         word_document({{u"Fast saved \x20AC" "5 ", false},
                        {u"caf\xE9 \x13 HYPERLINK \"x\" \x14" "field result\x15 end\r", true},
                        {u"a\x07" u"b\x07\x07hy\x1Fphen non\x1E" u"break\x01\x08 \xD83D\xDE00!\r", false}}),
         "Fast saved \x80" "5 caf\xE9 field result end\r\na\tb\t\r\nhyphen non-break  !\r\n\r\n"},
        // Tracked changes: deleted text is left out, in the character
        // properties (one run a paragraph mark) or in a piece's own
        // modifier; inserted text is kept.
        {"word_tracked_changes",
         word_document({{u"Kept words ", true},
                        {u"removedword ", false, Revision::deleted},
                        {u"addedword ", true, Revision::inserted},
                        {u"fastremoved ", true, Revision::deleted_piece},
                        {u"end\r", false},
                        {u"deleted paragraph\r", true, Revision::deleted},
                        {u"last\r", true}}),
         "Kept words addedword end\r\nlast\r\n\r\n"},
        {"excel_built",
         excel_workbook({{"First", {label_sst(0, 0, 0), label_sst(0, 1, 1), number_cell(1, 0, 3.25),
                                    rk_cell(1, 1, (42u << 2) | 2), rk_cell(1, 2, (1234u << 2) | 3),
                                    string_formula(2, 0, u"computed"), bool_cell(2, 1, true)}},
                         {"Zweite", {label_cell(0, 3, u"Gr\xFC\xDF" "e \x20AC"), label_sst(1, 0, 2)}}},
                        {u"alpha", u"\x03A9mega", u"a long shared string that goes on in a continuation record"}),
         "First\r\nalpha\t mega\r\n3.25\t42\t12.34\r\ncomputed\tTRUE\r\nZweite\r\nGr\xFC\xDF" "e \x80\r\n"
         "a long shared string that goes on in a continuation record\r\n"},
        {"powerpoint_built",
         powerpoint({{{u"Title one"}, {u"Box one", u"Box two\rsecond paragraph"}, {u"Notes of one"}},
                     {{u"Title two", u"Body two"}, {}, {}}},
                    true),
         "Title one\r\nBox one\r\nBox two\r\nsecond paragraph\r\nNotes of one\r\nTitle two\r\nBody two\r\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(Documents, OfficeBinary, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OfficeBinaryProtected, EncryptedDocumentsAreRefused) {
    EXPECT_EQ(convert_memory(word_document({{u"secret", true}}, 0x0100)).result, DA_ERR_PROTECTED);
    EXPECT_EQ(convert_memory(excel_workbook({{"S", {label_sst(0, 0, 0)}}}, {u"secret"},
                                            biff_record(0x002F, std::string(6, '\0'))))
                  .result,
              DA_ERR_PROTECTED);
}

TEST(OfficeBinaryDamage, MalformedStructuresFailOrGiveWhatIsSound) {
    // Every case must end quickly with a result the kit promises; the
    // sanitizers see to the memory.
    std::vector<std::pair<const char*, std::string>> inputs;
    const std::string word = word_document({{u"one two three", true}, {u"four", false}});
    const std::string excel = excel_workbook({{"S", {label_sst(0, 0, 0), number_cell(0, 1, 1)}}}, {u"text"});
    const std::string slides = powerpoint({{{u"Title"}, {u"Box"}, {u"Notes"}}});
    const std::string revised = word_document({{u"kept ", true}, {u"gone ", false, Revision::deleted}});
    for (const std::string* document : {&word, &excel, &slides, &revised}) {
        for (std::size_t cut : {520u, 1100u, 1600u, 2100u})
            if (cut < document->size()) inputs.push_back({"cut", document->substr(0, cut)});
        // Every byte of the streams' area flipped in turn would be slow;
        // every 7th with a few values reaches each structure.
        for (std::size_t at = 1536; at < document->size(); at += 7)
            for (unsigned char value : {0x00, 0x7F, 0xFF}) {
                std::string damaged = *document;
                damaged[at] = static_cast<char>(value);
                inputs.push_back({"changed", damaged});
            }
    }
    for (const auto& [what, input] : inputs) {
        auto converted = convert_memory(input);
        EXPECT_TRUE(converted.result == DA_OK || converted.result == DA_ERR_DAMAGED ||
                    converted.result == DA_ERR_PROTECTED)
            << what << " " << converted.result;
        if (converted.result != DA_OK) {
            EXPECT_TRUE(converted.text.empty());
        }
    }
}

TEST(OfficeBinaryDamage, LoopingAndHugeStructuresAreBounded) {
    // A piece table whose positions do not rise is damaged.
    EXPECT_EQ(convert_memory(word_document({{u"abc", true}, {u"", true}})).result, DA_ERR_DAMAGED);
    // A piece table with pieces that all read the same bytes, many times:
    // bounded by the characters read.
    std::vector<WordPiece> many(2000, WordPiece{std::u16string(200, u'x'), true});
    auto converted = convert_memory(word_document(many));
    EXPECT_EQ(converted.result, DA_OK);
    EXPECT_EQ(converted.text.size(), 2000u * 200 + 2);

}

}  // namespace
