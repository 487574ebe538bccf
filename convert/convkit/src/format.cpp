#include "format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "compound_file.h"
#include "converters.h"
#include "convkit.h"
#include "text_decode.h"
#include "zip_archive.h"

namespace convkit {

namespace {

// How much of the document libmagic and the text check look at.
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

// Word, Excel and PowerPoint name their main stream; other compound files
// (Works, pictures, installers) are left to the later checks.
Format inspect_compound(std::string_view bytes) {
    CompoundFile file;
    if (!file.open(bytes)) return Format::unknown;
    if (file.has_stream(u"WordDocument")) return Format::doc;
    if (file.has_stream(u"Workbook") || file.has_stream(u"Book")) return Format::xls;
    if (file.has_stream(u"PowerPoint Document")) return Format::ppt;
    return Format::unknown;
}

bool is_rtf(std::string_view head) {
    Encoding ignored;
    return starts_with(skip_blanks(head.substr(byte_order_mark(head, ignored))), "{\\rtf");
}

// How much of a text the markup checks look at.
constexpr std::size_t markup_probe = 4096;

// Whether `head` (lower case) has the element `name` ("<name" followed by
// the end of the name).
bool has_element(std::string_view head, std::string_view name) {
    for (std::size_t at = head.find('<'); at != std::string_view::npos; at = head.find('<', at + 1)) {
        std::string_view rest = head.substr(at + 1);
        if (!starts_with(rest, name)) continue;
        if (rest.size() == name.size()) return true;
        char after = rest[name.size()];
        if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n')
            return true;
    }
    return false;
}

// The name of the first element after the prolog (XML declaration,
// processing instructions, comments, document type), or nothing.
std::string_view first_element(std::string_view head) {
    for (;;) {
        head = skip_blanks(head);
        std::string_view skip_to;
        if (starts_with(head, "<?")) skip_to = "?>";
        else if (starts_with(head, "<!--")) skip_to = "-->";
        else if (starts_with(head, "<!")) skip_to = ">";
        else break;
        std::size_t end = head.find(skip_to, 2);
        if (end == std::string_view::npos) return {};
        head.remove_prefix(end + skip_to.size());
    }
    if (!starts_with(head, "<")) return {};
    std::size_t end = head.find_first_of(" \t\r\n/>", 1);
    return head.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// An SVG picture: its root element, or its document type.
bool looks_like_svg(std::string_view lower) {
    return first_element(lower) == "svg" || lower.find("<!doctype svg") != std::string_view::npos;
}

// A page names its own parts (document type, html, head, body or title
// elements) near its start, also after other text; an XML document is a
// page only when html is its root. A saved fragment starts with markup and
// uses two different common elements. Elements that hide their content
// (script, style) are no evidence: a text that merely mentions them must
// not lose what follows.
bool looks_like_html(std::string_view lower) {
    if (lower.find("<!doctype html") != std::string_view::npos) return true;
    std::string_view start = skip_blanks(lower);
    if (starts_with(start, "<?xml")) return first_element(start) == "html";
    for (std::string_view name : {"html", "head", "body", "title"})
        if (has_element(lower, name)) return true;
    if (!starts_with(start, "<")) return false;
    int elements = 0;
    for (std::string_view tag : {"<p>", "<p ", "<div", "<br", "<a href", "<table", "<span", "<b>", "<i>", "<ul>",
                                 "<li>", "<h1", "<h2", "<h3", "<pre>", "<img ", "<meta "})
        if (lower.find(tag) != std::string_view::npos) ++elements;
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

// What a byte tells about text: ordinary, a control character that text
// does not use, a byte Windows-1252 leaves undefined (fine inside UTF-8),
// or NUL.
enum ByteClass : unsigned char { ordinary, control, undefined, nul };

constexpr std::array<ByteClass, 256> byte_classes = [] {
    std::array<ByteClass, 256> classes{};
    for (int c = 1; c < 0x20; ++c) classes[c] = control;
    // Bell, backspace, tab, line ends, form feed and escape occur in text.
    for (int c : {0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1B}) classes[c] = ordinary;
    classes[0] = nul;
    classes[0x7F] = control;
    for (int c : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) classes[c] = undefined;
    return classes;
}();

// Text: no NUL byte, and at most one byte in twenty a stray control
// character or, unless the bytes are well-formed UTF-8, undefined in
// Windows-1252.
bool looks_like_text(std::string_view head) {
    // Printable ASCII is ordinary: only the bytes between its runs are looked at.
    std::size_t counts[4] = {};
    for (std::size_t i = printable_run(head, 0); i < head.size(); i = printable_run(head, i + 1))
        ++counts[byte_classes[static_cast<unsigned char>(head[i])]];
    if (counts[nul] > 0) return false;
    std::size_t odd = counts[control] + counts[undefined];
    if (counts[undefined] > 0) {
        std::size_t bom;
        if (sniff_encoding(head, bom).kind == Encoding::utf8) odd = counts[control];
    }
    return odd * 20 <= head.size();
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

// A text in an ASCII-compatible encoding (`probe` without its byte-order
// mark) or decoded from UTF-16 (`unicode`, where a message cannot be).
Format identify_text(std::string_view probe, bool unicode) {
    bool mbox;
    if (!unicode && looks_like_email(probe, mbox)) return mbox ? Format::mbox : Format::email;
    probe = probe.substr(0, markup_probe);
    if (probe.find('<') == std::string_view::npos) return Format::plain_text;  // no markup at all
    std::string lower = ascii_lower(probe);
    if (looks_like_svg(lower)) return Format::no_text;
    if (looks_like_html(lower)) return Format::html;
    return Format::plain_text;
}

}  // namespace

magic_t open_magic() {
    // Text never reaches libmagic, so its text, encoding, JSON and CSV tests
    // (regular expressions over the whole buffer) would only cost time; its
    // tar, ELF, compound-document and compressed-stream details name nothing
    // the kit treats differently.
    magic_t magic = magic_open(MAGIC_MIME_TYPE | MAGIC_NO_CHECK_TEXT | MAGIC_NO_CHECK_ENCODING | MAGIC_NO_CHECK_JSON |
                               MAGIC_NO_CHECK_CSV | MAGIC_NO_CHECK_TOKENS | MAGIC_NO_CHECK_TAR | MAGIC_NO_CHECK_ELF |
                               MAGIC_NO_CHECK_CDF | MAGIC_NO_CHECK_COMPRESS);
    if (magic && magic_load(magic, nullptr) != 0) {
        magic_close(magic);
        magic = nullptr;
    }
    return magic;
}

Format identify(std::string_view bytes, magic_t magic) {
    if (bytes.empty()) return Format::empty;
    std::string_view head = bytes.substr(0, sniff_size);
    if (starts_with(head, "PK\x03\x04") || starts_with(head, "PK\x05\x06")) return inspect_zip(bytes);
    if (head.substr(0, 1024).find("%PDF-") != std::string_view::npos) return Format::pdf;
    if (is_rtf(head)) return Format::rtf;
    const bool compound = CompoundFile::has_signature(head);
    if (compound) {
        Format format = inspect_compound(bytes);
        if (format != Format::unknown) return format;
    }
    if (Format format = identify_revenge(bytes, compound); format != Format::unknown) return format;

    Encoding encoding;
    std::size_t bom = byte_order_mark(head, encoding);
    if (bom && encoding.kind != Encoding::utf8)
        return identify_text(to_utf8(head.substr(bom, 2 * markup_probe), encoding), true);
    if (looks_like_text(head)) return identify_text(head.substr(bom), false);

    // Only libmagic knows the binary kinds without text.
    const char* described = magic ? magic_buffer(magic, head.data(), head.size()) : nullptr;
    return described && has_no_text(described) ? Format::no_text : Format::unknown;
}

}  // namespace convkit
