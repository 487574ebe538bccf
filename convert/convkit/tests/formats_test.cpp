// Every supported format, end to end through the DA*/TA* calls: the words
// a reader sees come out, what is not text stays out.
#include <gtest/gtest.h>

#include <sstream>

#include "convkit.h"
#include "fixtures.h"
#include "memory_io.h"
#include "sample_pdf.h"

using convkit_testkit::convert_memory;

namespace {

struct FormatCase {
    const char* name;
    std::string document;
    std::vector<std::string> present;  // Windows-1252
    std::vector<std::string> absent;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, GiveTheirText) {
    const FormatCase& c = GetParam();
    auto converted = convert_memory(c.document);
    ASSERT_EQ(converted.result, DA_OK);
    for (const std::string& word : c.present)
        EXPECT_NE(converted.text.find(word), std::string::npos) << "missing \"" << word << "\" in:\n" << converted.text;
    for (const std::string& word : c.absent)
        EXPECT_EQ(converted.text.find(word), std::string::npos) << "unwanted \"" << word << "\" in:\n" << converted.text;
}

const std::string w_run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

std::vector<FormatCase> plain_and_markup() {
    return {
        {"utf8_text", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x82\xAC" "5\n", {"Gr\xFC\xDF" "e aus K\xF6ln \x80" "5\r\n"}, {}},
        {"utf8_bom_text", "\xEF\xBB\xBFna\xC3\xAFve", {"na\xEFve"}, {"\xEF\xBB\xBF"}},
        {"cp1252_text", "Caf\xE9 \x93quoted\x94\r\nnext", {"Caf\xE9 \x93quoted\x94\r\nnext"}, {}},
        {"utf16le_text", std::string("\xFF\xFE" "C\0a\0f\0\xE9\0 \0\x3B\x26!\0", 16), {"Caf\xE9  !"}, {}},
        {"utf16be_text", std::string("\xFE\xFF\0W\0o\0r\0d", 10), {"Word"}, {}},
        {"html",
         "<!DOCTYPE html><html><head><title>The Title</title><style>p { color: red }</style>"
         "<script>var hidden = \"<p>scripted</p>\";</script></head><body>"
         "<h1>Heading</h1><p>Fish &amp; chips &euro;5 &#233;t&#xE9; &lt;tag&gt; &bogus; &#150;</p>"
         "<!-- a comment --><p>Line<br>break</p><table><tr><td>cell1</td><td>cell2</td></tr></table>"
         "</body></html>",
         {"The Title\r\n", "Heading\r\n", "Fish & chips \x80" "5 \xE9t\xE9 <tag> &bogus; \x96", "Line\r\nbreak",
          "cell1 cell2"},
         {"color", "hidden", "scripted", "comment", "<p>", "<h1>"}},
        {"html_meta_charset",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head>"
         "<body>\xCC\xE8\xF0 and <b>peace</b></body></html>",
         {"    and peace"}, {}},
        {"html_latin1_undeclared", "<html><body>Z\xFCrich</body></html>", {"Z\xFCrich"}, {}},
        {"html_whitespace", "<p>  many\n\n   spaces\t here </p><pre>keep  this\n  layout</pre>",
         {"many spaces here\r\n", "keep  this\r\n  layout"}, {}},
        {"rtf",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;}"
         "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret Info}{\\author Somebody}}"
         "{\\*\\generator Writer;}\\pard\\plain First paragraph with \\b bold\\b0  words.\\par "
         "Caf\\'e9 \\u8364?5 and \\u26085?\\u26412?\\par\n"
         "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link text}}\\tab tabbed\\line "
         "\\{braces\\} \\\\ \\emdash \\ldblquote q\\rdblquote {\\pict\\pngblip 89504e47}"
         "{\\*\\unknowndest hidden}\\uc2\\u233\\'3f\\'3fafter}",
         {"First paragraph with bold words.\r\n", "Caf\xE9 \x80" "5 and   \r\n", "link text\ttabbed\r\n",
          "{braces} \\ \x97\x93q\x94", "\xE9" "after"},
         {"Times", "Normal", "Secret", "Somebody", "Writer", "HYPERLINK", "89504e47", "hidden", "?"}},
        {"rtf_other_codepage", "{\\rtf1\\ansi\\ansicpg1251 \\'cc\\'e8\\'f0 peace}", {"    peace"}, {}},
    };
}

std::vector<FormatCase> office() {
    const std::string header_rel =
        "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
        "Target=\"header1.xml\"/>";
    const std::string header =
        "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p>" + w_run("Confidential") +
        "</w:p></w:hdr>";
    return {
        {"docx",
         fixtures::docx("<w:p>" + w_run("Hello ") + w_run("W\xC3\xB6rld") + "</w:p>"
                        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + w_run("Second") + "<w:r><w:tab/></w:r>" +
                        w_run("tabbed") + "<w:r><w:br/></w:r>" + w_run("broken") + "</w:p>"
                        "<w:p><w:del><w:r><w:delText>removed</w:delText></w:r></w:del>" +
                        "<w:r><w:instrText>PAGE</w:instrText></w:r>" + w_run("kept") + "</w:p>"
                        "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:p>" + w_run("boxed") + "</w:p></mc:Choice>"
                        "<mc:Fallback><w:p>" + w_run("boxed twice") + "</w:p></mc:Fallback></mc:AlternateContent>",
                        {{"word/header1.xml", header}}, header_rel),
         {"Hello W\xF6rld\r\n", "Second\ttabbed\r\nbroken\r\n", "kept", "boxed", "Confidential"},
         {"Heading1", "removed", "PAGE", "boxed twice"}},
        {"xlsx",
         fixtures::xlsx({{"Budget", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                                    "<row r=\"2\"><c r=\"A2\"><v>42.5</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>inline "
                                    "words</t></is></c><c r=\"C2\" t=\"b\"><v>1</v></c>"
                                    "<c r=\"D2\"><f>SUM(A2:A2)</f><v>42.5</v></c></row>"},
                         {"Second sheet", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c></row>"}},
                        {"Item", "Cost", "Na\xC3\xAFve"}),
         {"Budget\r\nItem\tCost\r\n42.5\tinline words\tTRUE\t42.5\r\n", "Second sheet\r\nNa\xEFve\r\n"},
         {"SUM"}},
        {"pptx",
         fixtures::pptx({fixtures::shape({"First slide title", "bullet one"}), fixtures::shape({"Second slide"})},
                        {1, 0}, {"", "speaker notes here"}),
         {"Second slide\r\nspeaker notes here\r\nFirst slide title\r\nbullet one\r\n"}, {"Title 1"}},
        {"odt",
         fixtures::odf("text", "<office:text><text:h text:outline-level=\"1\">Heading</text:h>"
                               "<text:p>Para<text:s text:c=\"3\"/>spaced<text:tab/>tab<text:line-break/>next</text:p>"
                               "<text:tracked-changes><text:changed-region><text:deletion><text:p>deleted</text:p>"
                               "</text:deletion></text:changed-region></text:tracked-changes>"
                               "<text:p>K\xC3\xB6ln</text:p></office:text>"),
         {"Heading\r\nPara   spaced\ttab\r\nnext\r\nK\xF6ln\r\n"}, {"deleted"}},
        {"ods",
         fixtures::odf("spreadsheet",
                       "<office:spreadsheet><table:table table:name=\"Sheet1\"><table:table-row>"
                       "<table:table-cell><text:p>alpha</text:p></table:table-cell>"
                       "<table:table-cell table:number-columns-repeated=\"1000\"/>"
                       "<table:table-cell office:value=\"3\"><text:p>3</text:p><text:p>more</text:p></table:table-cell>"
                       "</table:table-row></table:table></office:spreadsheet>"),
         {"alpha\t\t3 more\r\n"}, {}},
        {"odp",
         fixtures::odf("presentation",
                       "<office:presentation><draw:page draw:name=\"page1\"><draw:frame><draw:text-box>"
                       "<text:p>Slide words</text:p></draw:text-box></draw:frame>"
                       "<presentation:notes><draw:frame><draw:text-box><text:p>Note words</text:p>"
                       "</draw:text-box></draw:frame></presentation:notes></draw:page></office:presentation>"),
         {"Slide words\r\n", "Note words\r\n"}, {"page1"}},
        {"zip_listing", fixtures::zip_of({{"docs/report.txt", "x"}, {"K\xC3\xB6ln.csv", "y"}}),
         {"docs/report.txt\r\nK\xF6ln.csv\r\n"}, {}},
    };
}

std::vector<FormatCase> messages_and_pdf() {
    const std::string multipart =
        "From: =?UTF-8?Q?J=C3=BCrgen?= <juergen@example.com>\r\n"
        "To: Anna <anna@example.com>, bob@example.com\r\n"
        "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= from the team\r\n"
        "Date: Tue, 2 Jan 2024 10:00:00 +0100\r\n"
        "Message-ID: <1@example.com>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
        "--outer\r\nContent-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
        "--alt\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "Plain body caf=C3=A9\r\n"
        "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>HTML twin</p>\r\n--alt--\r\n"
        "--outer\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n"
        "QXR0YWNoZWQgbm90ZXMg6Q==\r\n"
        "--outer\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "U0VDUkVUIEJJTkFSWQ==\r\n"
        "--outer\r\nContent-Type: message/rfc822\r\n\r\n"
        "From: inner@example.com\r\nSubject: Forwarded\r\nContent-Type: text/html\r\n\r\n"
        "<html><body>Inner <i>html</i> text</body></html>\r\n"
        "--outer--\r\n";
    const std::string mbox =
        "From alice@example.com Mon Jan  1 00:00:00 2024\n"
        "From: alice@example.com\nSubject: first message\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nAlpha body\n\n"
        "From bob@example.com Mon Jan  1 00:00:00 2024\n"
        "From: bob@example.com\nSubject: second message\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nBeta body\n";
    return {
        {"email", multipart,
         {"From: J\xFCrgen <juergen@example.com>\r\n", "To: Anna <anna@example.com>, bob@example.com\r\n",
          "Subject: Gr\xFC\xDF" "e from the team\r\n", "Date: Tue, 2 Jan 2024", "Plain body caf\xE9",
          "Attached notes \xE9", "From: inner@example.com", "Subject: Forwarded", "Inner html text"},
         {"HTML twin", "SECRET", "boundary", "Content-Type", "<i>"}},
        {"mbox", mbox, {"Subject: first message", "Alpha body", "Subject: second message", "Beta body"}, {}},
        {"pdf",
         convkit_testkit::make_pdf({{"Portable document words", "second line (with parens)"}, {"Page two text"}}),
         {"Portable document words", "second line (with parens)", "Page two text"}, {"Helvetica", "endstream"}},
    };
}

auto name_of = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(PlainAndMarkup, Formats, ::testing::ValuesIn(plain_and_markup()), name_of);
INSTANTIATE_TEST_SUITE_P(Office, Formats, ::testing::ValuesIn(office()), name_of);
INSTANTIATE_TEST_SUITE_P(MessagesAndPdf, Formats, ::testing::ValuesIn(messages_and_pdf()), name_of);

// A long PDF is read in several loads of the document: no page is lost or
// repeated where one load ends and the next begins.
TEST(Pdf, LongDocumentGivesEveryPageOnceInOrder) {
    constexpr int kPages = 1203;
    std::vector<std::vector<std::string>> pages;
    for (int p = 0; p < kPages; ++p) pages.push_back({"leaf" + std::to_string(p) + "x"});
    auto converted = convert_memory(convkit_testkit::make_pdf(pages));
    ASSERT_EQ(converted.result, DA_OK);
    std::istringstream words(converted.text);
    std::string word;
    int page = 0;
    while (words >> word) ASSERT_EQ(word, "leaf" + std::to_string(page++) + "x");
    EXPECT_EQ(page, kPages);
}

TEST(Fallback, FindsPrintableRunsOfFourOrMore) {
    std::string binary = std::string("\x01\x02\x03", 3) + "abc" + '\x00' + "abcd" + '\xFF' + "Hello world" +
                         std::string("\x00\x07", 2) + std::string("W\0i\0d\0e\0!\0", 10) + std::string("\x00\x01", 2) +
                         std::string("N\0o\0", 4) + '\x05';
    auto converted = convert_memory(binary);
    ASSERT_EQ(converted.result, DA_OK);
    EXPECT_EQ(converted.text, "abcd\r\nHello world\r\nWide!\r\n");
}

}  // namespace
