// The road of real documents into the index: the installation's settings,
// the file agent walking a directory, the worker converting each format,
// the engine storing the words. Malformed documents never end the run.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <lzma.h>

#include <filesystem>
#include <string>

#include "cache_fixtures.h"
#include "fixtures.h"
#include "ksd_cmn.h"
#include "legacy_documents.h"
#include "program_run.h"
#include "run_fixture.h"
#include "sample_pdf.h"

namespace pipeline_test {
namespace {

std::string bzip2(std::string bytes) {
    std::string out(bytes.size() + bytes.size() / 100 + 700, '\0');
    unsigned size = static_cast<unsigned>(out.size());
    BZ2_bzBuffToBuffCompress(out.data(), &size, bytes.data(), static_cast<unsigned>(bytes.size()), 9, 0, 0);
    out.resize(size);
    return out;
}

std::string xz(const std::string& bytes) {
    std::string out(lzma_stream_buffer_bound(bytes.size()), '\0');
    std::size_t size = 0;
    lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            bytes.size(), reinterpret_cast<std::uint8_t*>(out.data()), &size, out.size());
    out.resize(size);
    return out;
}

class IndexFormatsTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        documents_ = home_.path("documents");
        std::filesystem::create_directories(documents_);
    }

    // The run sees exactly what an installation indexes; the user's browsers
    // have cached nothing.
    void Install() { RunFixture::Install(documents_); }

    void Add(const std::string& name, const std::string& content) {
        testsupport::write_file(documents_ + "/" + name, content);
    }

    std::string documents_;
    cachetest::BrowserHome browsers_{home_.path("user")};
};

TEST_F(IndexFormatsTest, EachFormatReachesTheIndexThroughTheWorker) {
    Add("notes.txt", "plain text with txtword and caf\xC3\xA9 in it\n");
    Add("page.html", "<html><head><title>Html title</title></head><body><p>htmlword &amp; more</p></body></html>");
    Add("paper.pdf", convkit_testkit::make_pdf({{"pdfword on the first page"}, {"secondpage words"}}));
    Add("letter.docx", fixtures::docx("<w:p><w:r><w:t>docxword here</w:t></w:r></w:p>"));
    Add("story.odt", fixtures::odf("text", "<office:text><text:p>odtword here</text:p></office:text>"));
    Add("memo.rtf", "{\\rtf1\\ansi {\\b rtfword} here}");
    Add("mail.eml", "From: someone@example.org\r\nSubject: Greetings\r\n\r\nemlword in the body\r\n");
    Install();
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(result.objects, 7u);

    struct Case {
        const char* word;
        const char* file;
    };
    for (const Case& c : {Case{"txtword", "notes.txt"}, Case{"cafe", "notes.txt"}, Case{"htmlword", "page.html"},
                          Case{"pdfword", "paper.pdf"}, Case{"secondpage", "paper.pdf"},
                          Case{"docxword", "letter.docx"}, Case{"odtword", "story.odt"},
                          Case{"rtfword", "memo.rtf"}, Case{"emlword", "mail.eml"}}) {
        const auto found = Search(std::string("ksda: xx0 and ") + c.word);
        ASSERT_EQ(found.size(), 1u) << c.word;
        EXPECT_EQ(found[0].location, documents_ + "/" + c.file) << c.word;
        EXPECT_EQ(found[0].agentType, 0u);
    }
    // The file agent's attributes are fields.
    EXPECT_EQ(Search("title: letter").size(), 1u);
    EXPECT_EQ(Search("extension: pdf").size(), 1u);
}

TEST_F(IndexFormatsTest, LegacyOfficeFilesAndTheShippedConvertersReachTheIndex) {
    Add("report.doc", convkit_testkit::word_document({{u"legacy docword here\r", true}}));
    Add("sheet.xls", convkit_testkit::excel_workbook({{"Sheet1", {convkit_testkit::label_sst(0, 0, 0)}}}, {u"xlsword"}));
    Add("talk.ppt", convkit_testkit::powerpoint({{{u"pptword title"}, {}, {u"pptnotes"}}}));
    Add("README.txt.gz", cachetest::gzip("the gzipped readme with gzword\n"));
    Add("manual.html.bz2", bzip2("<html><head><title>Manual</title></head><body><p>bzword</p></body></html>"));
    Add("notes.xz", xz("xzword in a compressed note\n"));
    const std::string chapter = "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                                "<title>Chapter</title></head><body><p>";
    Add("book.epub", fixtures::zip_of({{"mimetype", "application/epub+zip"},
                                       {"META-INF/container.xml",
                                        "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                                        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"},
                                       {"OEBPS/content.opf",
                                        "<package xmlns=\"http://www.idpf.org/2007/opf\"><manifest>"
                                        "<item id=\"c2\" href=\"text/two.xhtml\"/><item id=\"c1\" href=\"text/one%20a.xhtml\"/>"
                                        "</manifest><spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>"},
                                       {"OEBPS/text/two.xhtml", chapter + "secondchapterword</p></body></html>"},
                                       {"OEBPS/text/one a.xhtml", chapter + "epubword &amp; more</p></body></html>"}},
                                      true));
    Install();
    // The converters registered their extensions at the run's first load.
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(result.objects, 7u);

    for (const auto& [word, file] : std::vector<std::pair<std::string, std::string>>{
             {"docword", "report.doc"}, {"xlsword", "sheet.xls"}, {"pptword", "talk.ppt"}, {"pptnotes", "talk.ppt"},
             {"gzword", "README.txt.gz"}, {"bzword", "manual.html.bz2"}, {"xzword", "notes.xz"},
             {"epubword", "book.epub"}, {"secondchapterword", "book.epub"}}) {
        const testsupport::ProgramOutcome found = testsupport::run_program(
            testsupport::app_dir() + "/ksd_query", {"ksd_query", word}, home_.dir());
        EXPECT_EQ(found.code, 0) << found.err;
        EXPECT_NE(found.out.find("Results 1-1 of 1."), std::string::npos) << word << ":\n" << found.out;
        EXPECT_NE(found.out.find(documents_ + "/" + file), std::string::npos) << word << ":\n" << found.out;
    }
    EXPECT_TRUE(Search("bz2word").empty());  // the compressed bytes themselves are not indexed
}

// An installation offers files without an extension; those whose content
// is a document reach the index, programs and pictures do not (their
// printable runs would be noise).
TEST_F(IndexFormatsTest, FilesWithoutAnExtensionAreIndexedWhenTheirContentIsADocument) {
    std::filesystem::create_directories(documents_ + "/demo-1.0");
    Add("README", "readmeword: how to build the demo\n");
    Add("demo-1.0/copyright", "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                              "Upstream-Name: demo\nCopyright: 2024 copyrightword\n");
    Add("run-demo", "#!/bin/sh\n# scriptword starts the demo\nexec demo \"$@\"\n");
    Add("letter", fixtures::docx("<w:p><w:r><w:t>docxword without a name</w:t></w:r></w:p>"));
    Add("demo", std::string("\x7F" "ELF\2\1\1\0\0\0\0\0\0\0\0\0", 16) + fixtures::junk(4096, 4) +
                    std::string("\0programword usage\0", 19));
    Add("picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + fixtures::junk(64, 1) + "pictureword");
    Install();
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(result.objects, 4u);
    for (const auto& [word, file] : std::vector<std::pair<std::string, std::string>>{
             {"readmeword", "README"}, {"copyrightword", "demo-1.0/copyright"}, {"scriptword", "run-demo"},
             {"docxword", "letter"}}) {
        const auto found = Search(word);
        ASSERT_EQ(found.size(), 1u) << word;
        EXPECT_EQ(found[0].location, documents_ + "/" + file) << word;
    }
    EXPECT_TRUE(Search("programword").empty());
    EXPECT_TRUE(Search("pictureword").empty());
}

TEST_F(IndexFormatsTest, MalformedDocumentsNeverEndTheRun) {
    const std::string pdf = convkit_testkit::make_pdf({{"truncatedword in a line"}});
    Add("a_truncated.pdf", pdf.substr(0, pdf.size() / 2));
    Add("b_bomb.docx", fixtures::zip_of({{"[Content_Types].xml", "<Types/>"},
                                         {"word/document.xml", std::string(20u << 20, 'a')}}));
    std::string corrupted = fixtures::docx("<w:p><w:r><w:t>corruptword</w:t></w:r></w:p>");
    const std::string junk = fixtures::junk(corrupted.size() / 2, 3);
    corrupted.replace(corrupted.size() / 4, junk.size(), junk);
    Add("c_corrupted.docx", corrupted);
    Add("d_junk.doc", fixtures::junk(200000, 7));
    Add("e_empty.txt", "");
    Add("f_survivor.txt", "survivorword\n");
    Install();
    const RunResult result = Run();
    EXPECT_EQ(result.outcome, RunOutcome::used);
    EXPECT_EQ(Search("survivorword").size(), 1u);
}

}  // namespace
}  // namespace pipeline_test
