#include "format.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "legacy_documents.h"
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
    bool libmagic_only = false;  // only libmagic knows this kind
};

// UTF-16 little-endian code units of ASCII text, without a byte-order mark.
std::string utf16le(std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += {c, '\0'};
    return out;
}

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
        {"png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + fixtures::junk(64, 1), Format::no_text, true},
        {"gzip", std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10) + fixtures::junk(64, 2), Format::no_text, true},
        {"junk", fixtures::junk(4096, 3), Format::unknown},
        // Text whose first bytes are another format's signature stays text.
        {"text_like_gif", "GIF89a was the picture format of the early web.\nIt had 256 colours.\n", Format::plain_text},
        {"text_like_bzip2", "BZh is how the name of the file starts.\n", Format::plain_text},
        {"text_like_netpbm", "P1 results of the race\nfirst: Anna\n", Format::plain_text},
        {"text_with_end_of_file_mark", "An old text with a DOS end marker at its end.\r\n\x1A", Format::plain_text},
        // UTF-8 whose bytes Windows-1252 leaves undefined (0x81 of "\xC5\x81").
        {"utf8_polish", "\xC5\x81\xC4\x85ka \xC5\x81ukasza, \xC5\x81\xC3\xB3" "d\xC5\xBA.\n", Format::plain_text},
        {"text_with_nul", std::string("some words\0 and more words", 26), Format::unknown},
        {"utf16_without_bom", utf16le("Hello there, a text in UTF-16.\r\n"), Format::unknown},
        {"html_without_doctype", "<html><body><p>Plain page</p></body></html>", Format::html},
        {"html_after_text", "Saved from the web\n<html><head><title>T</title></head><body>x</body></html>\n",
         Format::html},
        {"xhtml", "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>x</body></html>\n",
         Format::html},
        {"rss_is_plain", "<?xml version=\"1.0\"?>\n<rss><channel><title>News</title></channel></rss>\n",
         Format::plain_text},
        {"prose_naming_script", "Put the <script> element last.\nThe page then shows sooner.\n", Format::plain_text},
        {"svg", "<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
                "<title>Logo</title></svg>\n",
         Format::no_text},
        {"html_with_inline_svg", "<html><body><svg></svg><p>x</p></body></html>", Format::html},
        {"email_without_date", "Subject: plans\r\nFrom: a@example.com\r\n\r\nSee you.\r\n", Format::email},
        // The plain text a Linux machine is full of: markup languages,
        // configuration, logs and files without an extension.
        {"rst", "Title\n=====\n\n.. note::\n   Some *emphasis* and ``code``.\n", Format::plain_text},
        {"tex", "\\documentclass{article}\n\\begin{document}\nIf $a<b$ then \\emph{c}.\n\\end{document}\n",
         Format::plain_text},
        {"org", "#+TITLE: Notes\n* TODO Write the plan <2024-01-01 Mon>\n", Format::plain_text},
        {"adoc", "= Guide\n:toc:\n\nSee <<install>> and link:https://example.org[the site].\n", Format::plain_text},
        {"log", "2024-05-01 12:00:01 INFO started\n2024-05-01 12:00:02 WARN <none> given\n", Format::plain_text},
        {"csv", "name,age,town\nAnna,31,Oslo\n", Format::plain_text},
        {"yaml", "name: demo\nversion: 1.0\nlist:\n  - a\n", Format::plain_text},
        {"toml", "[package]\nname = \"demo\"\nversion = \"0.1.0\"\n", Format::plain_text},
        {"ini", "[General]\nFrom=here\nSubject=settings\n", Format::plain_text},
        {"conf", "<VirtualHost *:80>\n  ServerName example.org\n  <Directory /var/www>\n  </Directory>\n</VirtualHost>\n",
         Format::plain_text},
        {"debian_copyright", "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
                             "Upstream-Name: demo\nSource: https://example.org\n\nFiles: *\nCopyright: 2024 Anna\n",
         Format::plain_text},
        {"script", "#!/bin/sh\ncat <<EOF\nusage: demo FILE\nEOF\n", Format::plain_text},
        // Legacy binary formats: compound files by their main stream, the
        // others by what libwpd and libwps accept.
        {"doc", convkit_testkit::word_document({{u"x", true}}), Format::doc},
        {"xls", convkit_testkit::excel_workbook({{"S", {}}}, {}), Format::xls},
        {"ppt", convkit_testkit::powerpoint({}), Format::ppt},
        {"other_compound_file", convkit_testkit::excel_workbook({{"S", {}}}, {}).replace(0x480, 16, "W\0o\0r\0k\0s\0h\0e\0e\0"),
         Format::unknown},
        {"wordperfect", convkit_testkit::wordperfect("x\n"), Format::wordperfect},
        {"write", convkit_testkit::write_document("x\r\n"), Format::works_text},
        {"lotus", convkit_testkit::worksheet(0x0406, {{0, "x"}}, 1), Format::works_sheet},
        {"quattro", convkit_testkit::worksheet(0x5120, {{0, "x"}}, 1), Format::works_sheet},
    };
}

TEST(Format, IdentifiesByContent) {
    Magic magic;
    for (const FormatCase& c : cases()) EXPECT_EQ(identify(c.bytes, magic.get()), c.format) << c.name;
}

// Without libmagic's database the own checks still tell the text formats
// and the containers apart.
TEST(Format, OwnChecksWorkWithoutLibmagic) {
    for (const FormatCase& c : cases())
        EXPECT_EQ(identify(c.bytes, nullptr), c.libmagic_only ? Format::unknown : c.format) << c.name;
}

}  // namespace
}  // namespace convkit
