// Malformed, truncated and hostile documents: each ends in an error code or
// in fallback or partial text, within bounded memory, and never crashes.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "convkit.h"
#include "fixtures.h"
#include "memory_io.h"
#include "sample_pdf.h"

using convkit_testkit::convert_memory;

namespace {

struct HostileCase {
    const char* name;
    std::function<std::string()> document;  // made when the test runs
    std::set<std::int32_t> results;  // the acceptable outcomes
    std::string text = {};           // when set, text that must come out
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsInAnErrorOrInText) {
    const HostileCase& c = GetParam();
    auto converted = convert_memory(c.document());
    EXPECT_TRUE(c.results.count(converted.result)) << "result " << converted.result;
    if (converted.result != DA_OK) {
        EXPECT_EQ(converted.text, "");
    }
    if (!c.text.empty()) {
        EXPECT_NE(converted.text.find(c.text), std::string::npos) << converted.text;
    }
}

// Sets the uncompressed size of the first entry to `size` in its local
// header and in the central directory.
std::string understate_size(std::string zip, std::uint32_t size) {
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(size >> (8 * i));
    };
    put(22);
    put(zip.find("PK\x01\x02") + 24);
    return zip;
}

std::string nested_multiparts(int depth) {
    std::string message = "From: a@example.com\r\nSubject: deep\r\nMIME-Version: 1.0\r\n";
    for (int i = 0; i < depth; ++i)
        message += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" +
                   std::to_string(i) + "\r\n";
    message += "Content-Type: text/plain\r\n\r\nbottom text\r\n";
    for (int i = depth - 1; i >= 0; --i) message += "--b" + std::to_string(i) + "--\r\n";
    return message;
}

std::string sample_pdf() { return convkit_testkit::make_pdf({{"first page words"}, {"second page words"}}); }

std::string sample_docx() { return fixtures::docx("<w:p><w:r><w:t>body words</w:t></w:r></w:p>"); }

std::string entity_expansion() {
    std::string dtd = "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    for (char name = 'b'; name <= 'i'; ++name) {
        std::string ref = std::string("&") + static_cast<char>(name - 1) + ";";
        std::string value;
        for (int k = 0; k < 10; ++k) value += ref;
        dtd += std::string("<!ENTITY ") + name + " \"" + value + "\">";
    }
    return "<?xml version=\"1.0\"?><!DOCTYPE w [" + dtd + "]>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r>"
           "<w:t>&i;</w:t></w:r></w:p></w:body></w:document>";
}

std::string odt_with(const std::string& body, const fixtures::Entries& extra = {}) {
    return fixtures::odf("text", "<office:text>" + body + "</office:text>", extra);
}

std::vector<HostileCase> corpus() {
    const std::set<std::int32_t> ok{DA_OK}, ok_or_damaged{DA_OK, DA_ERR_DAMAGED}, damaged{DA_ERR_DAMAGED};
    return {
        {"empty", [] { return std::string(); }, ok},
        {"pdf_truncated", [] { std::string pdf = sample_pdf(); return pdf.substr(0, pdf.size() / 2); }, ok_or_damaged},
        {"pdf_header_only", [] { return std::string("%PDF-1.7\n"); }, ok_or_damaged},
        {"pdf_garbage_body", [] { return "%PDF-1.4\n" + fixtures::junk(20000, 4); }, ok_or_damaged},
        {"pdf_page_tree_cycle",
         [] {
             return std::string("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                "2 0 obj << /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >> endobj\n"
                                "3 0 obj << /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >> endobj\n"
                                "trailer << /Root 1 0 R >>\n%%EOF\n");
         },
         ok_or_damaged},
        {"zip_bomb", [] { return fixtures::docx("<w:p><w:r><w:t>" + std::string(8u << 20, 'a') + "</w:t></w:r></w:p>"); },
         {DA_ERR_TOO_LARGE}},
        {"zip_entry_larger_than_declared",
         [] { return understate_size(fixtures::zip_of({{"big.txt", std::string(1u << 20, 'z')}}), 1000); },
         ok_or_damaged},
        {"docx_entry_larger_than_declared",
         [] {
             std::string document = "<w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>" + std::string(1u << 20, 'z') +
                                    "</w:t></w:r></w:p></w:body></w:document>";
             return understate_size(fixtures::zip_of({{"word/document.xml", document}, {"[Content_Types].xml", "<Types/>"}}),
                                    1000);
         },
         damaged},
        {"docx_not_well_formed", [] { return fixtures::docx("<w:p><w:r><w:t>open"); }, damaged},
        {"docx_truncated", [] { std::string docx = sample_docx(); return docx.substr(0, docx.size() - 30); }, damaged},
        {"docx_flipped_bytes",
         [] {
             // Inside the compressed body, behind the entry's local header.
             std::string docx = sample_docx();
             std::size_t data = docx.find("word/document.xml") + 17;
             for (std::size_t i = data + 8; i < data + 24; ++i) docx[i] = static_cast<char>(~docx[i]);
             return docx;
         },
         damaged},
        {"docx_entity_expansion",
         [] { return fixtures::zip_of({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", entity_expansion()}}); },
         damaged},
        {"xlsx_bad_shared_index",
         [] {
             return fixtures::xlsx({{"S", "<row><c t=\"s\"><v>99999999999999999999</v></c><c t=\"s\"><v>-1</v></c>"
                                          "<c t=\"s\"><v>0</v></c></row>"}},
                                   {"only"});
         },
         ok, "only"},
        {"pptx_missing_slide_part", [] { return fixtures::pptx({fixtures::shape({"x"})}, {0, 5}, {}); }, ok, "x"},
        {"odt_huge_space_count", [] { return odt_with("<text:p>a<text:s text:c=\"2147483647\"/>b</text:p>"); }, ok, "b"},
        {"odt_encrypted",
         [] {
             return odt_with("<text:p>odt words</text:p>",
                             {{"META-INF/manifest.xml",
                               std::string("<manifest:manifest><manifest:file-entry manifest:full-path=\"content.xml\">"
                               "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>")}});
         },
         {DA_ERR_PROTECTED}},
        {"odt_without_content",
         [] { return fixtures::zip_of({{"mimetype", std::string("application/vnd.oasis.opendocument.text")}}, true); }, damaged},
        {"binary_junk", [] { return fixtures::junk(1u << 20, 5); }, ok},
        {"rtf_deep_groups", [] { return "{\\rtf1 " + std::string(100000, '{') + "x"; }, damaged},
        {"rtf_unterminated", [] { return std::string("{\\rtf1 hello {\\b world"); }, ok, "hello world"},
        {"rtf_huge_bin", [] { return std::string("{\\rtf1 before\\bin999999999 after}"); }, ok, "before"},
        {"rtf_cut_escape", [] { return std::string("{\\rtf1 end\\'"); }, ok, "end"},
        {"rtf_lone_surrogate", [] { return std::string("{\\rtf1 a\\u-10179?b}"); }, ok, "b"},
        {"html_unterminated_comment", [] { return std::string("<html><body>seen<!-- never closed"); }, ok, "seen"},
        {"html_unterminated_tag", [] { return std::string("<html><body>seen<a href=\"x"); }, ok, "seen"},
        {"html_unterminated_script", [] { return std::string("<html><body>seen<script>while(1);"); }, ok, "seen"},
        {"html_endless_entity",
         [] { return "<html><body>&#99999999999999999999999; &" + std::string(100, 'x'); }, ok},
        {"html_many_ampersands", [] { return "<html><body>x" + std::string(4u << 20, '&'); }, ok, "x&&&"},
        {"email_deep_nesting", [] { return nested_multiparts(20000); }, ok_or_damaged},
        {"email_headers_only", [] { return std::string("From: a@example.com\r\nSubject: nothing else\r\n"); }, ok,
         "nothing else"},
        {"email_bad_base64",
         [] {
             return std::string("From: a@example.com\r\nDate: x\r\nContent-Type: text/plain\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n!!!!not base64 at all####\r\n");
         },
         ok},
    };
}

INSTANTIATE_TEST_SUITE_P(Corpus, Hostile, ::testing::ValuesIn(corpus()),
                         [](const auto& info) { return std::string(info.param.name); });

// A part is read once however often it is listed: files that list one
// slide and its notes page, or one header, thousands of times cost a parse
// per listing otherwise.
TEST(PartsListedManyTimes, AreReadOnce) {
    const std::string slides = fixtures::pptx({fixtures::shape({"slide words"})}, {0, 0, 0}, {"note words"});
    EXPECT_EQ(convert_memory(slides).text, "slide words\r\nnote words\r\n");

    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    std::string rels;
    for (const char* id : {"rId1", "rId2", "rId3"})
        rels += std::string("<Relationship Id=\"") + id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
                "Target=\"header1.xml\"/>";
    const std::string header = "<w:hdr " + w + "><w:p><w:r><w:t>header words</w:t></w:r></w:p></w:hdr>";
    const std::string document =
        fixtures::docx("<w:p><w:r><w:t>body words</w:t></w:r></w:p>", {{"word/header1.xml", header}}, rels);
    EXPECT_EQ(convert_memory(document).text, "body words\r\nheader words\r\n");
}

}  // namespace
