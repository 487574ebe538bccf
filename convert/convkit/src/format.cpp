#include "format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "convkit.h"
#include "text_decode.h"
#include "zip_archive.h"

namespace convkit {

namespace {

// How much of the document libmagic and the own checks look at.
constexpr std::size_t sniff_size = 64 * 1024;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view skip_blanks(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\r\n\f");
    return i == std::string_view::npos ? std::string_view() : text.substr(i);
}

// OpenDocument names its kind in the stored entry "mimetype"; Office Open
// XML has "[Content_Types].xml" and its main part at a fixed name.
Format inspect_zip(std::string_view bytes) {
    ZipArchive zip(bytes);
    if (!zip.is_open()) return Format::broken_zip;
    std::string mimetype;
    if (zip.contains("mimetype") && zip.read_all("mimetype", mimetype, 256) == DA_OK) {
        mimetype = ascii_lower(skip_blanks(mimetype));
        if (starts_with(mimetype, "application/vnd.oasis.opendocument.text")) return Format::odt;
        if (starts_with(mimetype, "application/vnd.oasis.opendocument.spreadsheet")) return Format::ods;
        if (starts_with(mimetype, "application/vnd.oasis.opendocument.presentation")) return Format::odp;
    }
    if (zip.contains("[Content_Types].xml")) {
        if (zip.contains("word/document.xml")) return Format::docx;
        if (zip.contains("xl/workbook.xml")) return Format::xlsx;
        if (zip.contains("ppt/presentation.xml")) return Format::pptx;
    }
    return Format::zip;
}

bool is_rtf(std::string_view head) {
    Encoding ignored;
    return starts_with(skip_blanks(head.substr(byte_order_mark(head, ignored))), "{\\rtf");
}

// Markup that starts the text and names the page's parts, or uses two
// different common HTML elements (a saved fragment).
bool looks_like_html(std::string_view probe) {
    std::string head = ascii_lower(probe.substr(0, 1024));
    std::string_view start = skip_blanks(head);
    if (starts_with(start, "<!doctype html") || starts_with(start, "<html")) return true;
    if (!starts_with(start, "<") || starts_with(start, "<?xml")) return false;
    for (std::string_view tag : {"<html", "<head>", "<body", "<title>"})
        if (head.find(tag) != std::string::npos) return true;
    int elements = 0;
    for (std::string_view tag : {"<p>", "<p ", "<div", "<br", "<a href", "<table", "<span", "<b>", "<i>", "<ul>",
                                 "<li>", "<h1", "<h2", "<h3", "<pre>", "<img ", "<meta "})
        if (head.find(tag) != std::string::npos) ++elements;
    return elements >= 2;
}

// A message starts with header fields ("Name: value", folded lines
// indented), optionally after an mbox "From " line; it takes two fields
// that every mailer writes to call it a message.
bool looks_like_email(std::string_view probe, bool& mbox) {
    static constexpr std::array<std::string_view, 17> known = {
        "from", "to", "cc", "subject", "date", "message-id", "received", "return-path", "mime-version",
        "content-type", "reply-to", "sender", "delivered-to", "x-mailer", "in-reply-to", "references", "user-agent"};
    mbox = starts_with(probe, "From ");
    std::size_t pos = mbox ? probe.find('\n') + 1 : 0;
    if (mbox && pos == 0) return false;
    int fields = 0;
    bool first = true;
    while (pos < probe.size()) {
        std::size_t end = probe.find('\n', pos);
        std::string_view line = probe.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        if (line[0] == ' ' || line[0] == '\t') {
            if (first) return false;
        } else {
            std::size_t colon = line.find(':');
            if (colon == 0 || colon == std::string_view::npos) return false;
            for (unsigned char c : line.substr(0, colon))
                if (c < 33 || c > 126) return false;
            std::string name = ascii_lower(line.substr(0, colon));
            if (std::find(known.begin(), known.end(), name) != known.end()) ++fields;
        }
        first = false;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return fields >= 2;
}

// Without libmagic: text has no NUL bytes and few control characters.
bool looks_textual(std::string_view head) {
    std::size_t controls = 0;
    for (unsigned char c : head) {
        if (c == 0) return false;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B) ++controls;
    }
    return controls * 20 <= head.size();
}

bool is_textual(std::string_view mime) {
    static constexpr std::array<std::string_view, 6> text_applications = {
        "application/json", "application/xml", "application/javascript", "application/x-ndjson",
        "application/x-wine-extension-ini", "application/x-subrip"};
    return starts_with(mime, "text/") ||
           std::find(text_applications.begin(), text_applications.end(), mime) != text_applications.end();
}

bool is_zip_family(std::string_view mime) {
    return mime == "application/zip" || starts_with(mime, "application/vnd.openxmlformats-officedocument.") ||
           starts_with(mime, "application/vnd.oasis.opendocument.");
}

bool has_no_text(std::string_view mime) {
    static constexpr std::array<std::string_view, 16> compressed = {
        "application/gzip",         "application/x-gzip",  "application/x-bzip2",  "application/x-xz",
        "application/zstd",         "application/x-zstd",  "application/x-7z-compressed", "application/x-rar",
        "application/vnd.rar",      "application/x-lzma",  "application/x-lzip",   "application/x-compress",
        "application/x-lz4",        "application/x-lzop",  "application/vnd.ms-fontobject", "application/x-font-ttf"};
    for (std::string_view family : {"image/", "audio/", "video/", "font/", "model/"})
        if (starts_with(mime, family)) return true;
    return std::find(compressed.begin(), compressed.end(), mime) != compressed.end();
}

}  // namespace

Format identify(std::string_view bytes, magic_t magic) {
    if (bytes.empty()) return Format::empty;
    std::string_view head = bytes.substr(0, sniff_size);
    if (starts_with(head, "PK\x03\x04") || starts_with(head, "PK\x05\x06")) return inspect_zip(bytes);
    if (head.substr(0, 1024).find("%PDF-") != std::string_view::npos) return Format::pdf;
    if (is_rtf(head)) return Format::rtf;

    const char* described = magic ? magic_buffer(magic, head.data(), head.size()) : nullptr;
    std::string mime = described ? described : "";
    if (is_zip_family(mime)) return inspect_zip(bytes);
    if (mime == "application/pdf") return Format::pdf;
    if (mime == "text/rtf") return Format::rtf;
    if (mime == "application/mbox") return Format::mbox;
    if (mime == "message/rfc822") return Format::email;

    std::size_t bom;
    Encoding encoding = sniff_encoding(head, bom);
    bool unicode_marked = bom && encoding.kind != Encoding::utf8;
    if (unicode_marked || (magic ? is_textual(mime) : looks_textual(head))) {
        std::string probe = to_utf8(head.substr(bom), encoding);
        bool mbox;
        if (!unicode_marked && looks_like_email(probe, mbox)) return mbox ? Format::mbox : Format::email;
        if (mime == "text/html" || looks_like_html(probe)) return Format::html;
        return Format::plain_text;
    }
    if (has_no_text(mime)) return Format::no_text;
    return Format::unknown;
}

}  // namespace convkit
