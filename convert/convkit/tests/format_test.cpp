#include "format.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "sample_pdf.h"

namespace convkit {
namespace {

class Magic {
public:
    Magic() : cookie_(open_magic()) {}
    ~Magic() {
        if (cookie_) magic_close(cookie_);
    }
    magic_t get() const { return cookie_; }

private:
    magic_t cookie_;
};

struct FormatCase {
    const char* name;
    std::string bytes;
    Format format;
};

std::vector<FormatCase> cases() {
    std::string docx = fixtures::docx("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
    return {
        {"empty", "", Format::empty},
        {"plain", "Just a few words of plain text.\n", Format::plain_text},
        {"latin1_plain", "Caf\xE9 cr\xE8me br\xFBl\xE9" "e\n", Format::plain_text},
        {"utf16_plain", std::string("\xFF\xFEH\0i\0 \0t\0h\0e\0r\0e\0", 18), Format::plain_text},
        {"html_doctype", "<!DOCTYPE html><html><body>x</body></html>", Format::html},
        {"html_fragment", "<title>Notes</title>\n<p>Some <b>bold</b> text</p>", Format::html},
        {"rtf", "{\\rtf1\\ansi hello}", Format::rtf},
        {"pdf", convkit_testkit::make_pdf({{"x"}}), Format::pdf},
        {"pdf_after_junk", "garbage\n%PDF-1.4\n", Format::pdf},
        {"email", "From: a@example.com\nTo: b@example.com\nSubject: hi\n\nbody\n", Format::email},
        {"mbox", "From a@example.com Mon Jan  1 00:00:00 2024\nFrom: a@example.com\nDate: Mon, 1 Jan 2024\n\nx\n",
         Format::mbox},
        {"not_email", "Note: this is prose.\nIt: only looks like headers\n", Format::plain_text},
        {"docx", docx, Format::docx},
        {"xlsx", fixtures::xlsx({{"S", std::string()}}, {}), Format::xlsx},
        {"pptx", fixtures::pptx({""}, {0}, {}), Format::pptx},
        {"odt", fixtures::odf("text", ""), Format::odt},
        {"ods", fixtures::odf("spreadsheet", ""), Format::ods},
        {"odp", fixtures::odf("presentation", ""), Format::odp},
        {"plain_zip", fixtures::zip_of({{"a.txt", std::string("x")}}), Format::zip},
        {"broken_zip", docx.substr(0, docx.size() / 2), Format::broken_zip},
        {"png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + fixtures::junk(64, 1), Format::no_text},
        {"gzip", std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10) + fixtures::junk(64, 2), Format::no_text},
        {"junk", fixtures::junk(4096, 3), Format::unknown},
    };
}

TEST(Format, IdentifiesByContent) {
    Magic magic;
    for (const FormatCase& c : cases()) EXPECT_EQ(identify(c.bytes, magic.get()), c.format) << c.name;
}

// Without libmagic's database the own checks still tell the text formats
// and the containers apart.
TEST(Format, OwnChecksWorkWithoutLibmagic) {
    for (const FormatCase& c : cases()) {
        if (c.format == Format::no_text) continue;  // only libmagic knows pictures
        EXPECT_EQ(identify(c.bytes, nullptr), c.format) << c.name;
    }
}

}  // namespace
}  // namespace convkit
