// The road of real documents into the index: the installation's settings,
// the file agent walking a directory, the worker converting each format,
// the engine storing the words. Malformed documents never end the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures.h"
#include "install_defaults.h"
#include "ksd_cmn.h"
#include "run_fixture.h"
#include "sample_pdf.h"

namespace pipeline_test {
namespace {

class IndexFormatsTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        documents_ = home_.path("documents");
        std::filesystem::create_directories(documents_);
    }

    // Installs the defaults with the documents as the file agent's root, so
    // the run sees exactly what an installation indexes.
    void Install() {
        SetRegValue((AgentsKeyPath() + "\\Test").c_str(), "Enable", std::uint32_t{0});
        std::string problem;
        ASSERT_EQ(installer::install_defaults(documents_, &problem), 0u) << problem;
    }

    void Add(const std::string& name, const std::string& content) {
        testsupport::write_file(documents_ + "/" + name, content);
    }

    std::string documents_;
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
