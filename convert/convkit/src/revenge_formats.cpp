// The formats Debian's document import libraries read, through librevenge's
// text generators: WordPerfect (libwpd); Works, Windows Write and Word for
// DOS texts, and Lotus 1-2-3, Quattro Pro and Works spreadsheets (libwps).
#include <libwpd/libwpd.h>
#include <libwps/libwps.h>
#include <librevenge-generators/librevenge-generators.h>
#include <librevenge-stream/librevenge-stream.h>

#include "converters.h"
#include "convkit.h"
#include "text_sink.h"

namespace convkit {

namespace {

// The libraries read through a stream over a copy of the bytes.
librevenge::RVNGStringStream stream_of(std::string_view bytes) {
    return librevenge::RVNGStringStream(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<unsigned>(bytes.size()));
}

bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

unsigned short u16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned short>(static_cast<unsigned char>(bytes[at]) |
                                       static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Files libwps may know by their first bytes: the BOF record (type 0,
// length 2 or 26) of Lotus, Quattro Pro and Works spreadsheets, and the
// header word of Write and Word for DOS. Other bytes are never shown to it,
// so ordinary binary files cost nothing.
bool works_candidate(std::string_view head) {
    if (head.size() < 4) return false;
    const unsigned short first = u16(head, 0), second = u16(head, 2);
    return (first == 0 && (second == 2 || second == 26)) || first == 0xBE31 || first == 0xBE32;
}

void put_utf8(const librevenge::RVNGString& text, TextSink& sink) {
    sink.put_utf8(std::string_view(text.cstr(), text.size()));
    sink.end_line();
}

}  // namespace

Format identify_revenge(std::string_view bytes, bool compound) {
    if (starts_with(bytes, "\xFFWPC")) {
        auto input = stream_of(bytes);
        if (libwpd::WPDocument::isFileFormatSupported(&input) != libwpd::WPD_CONFIDENCE_NONE)
            return Format::wordperfect;
    }
    if (compound || works_candidate(bytes)) {
        auto input = stream_of(bytes);
        libwps::WPSKind kind;
        libwps::WPSCreator creator;
        bool needs_encoding;
        if (libwps::WPSDocument::isFileFormatSupported(&input, kind, creator, needs_encoding) !=
            libwps::WPS_CONFIDENCE_NONE)
            return kind == libwps::WPS_TEXT ? Format::works_text : Format::works_sheet;
    }
    return Format::unknown;
}

std::int32_t convert_revenge(std::string_view bytes, Format format, TextSink& sink) {
    auto input = stream_of(bytes);
    if (format == Format::wordperfect) {
        if (libwpd::WPDocument::isFileFormatSupported(&input) != libwpd::WPD_CONFIDENCE_EXCELLENT)
            return DA_ERR_PROTECTED;
        librevenge::RVNGString text;
        librevenge::RVNGTextTextGenerator generator(text);
        if (libwpd::WPDocument::parse(&input, &generator, nullptr) != libwpd::WPD_OK) return DA_ERR_DAMAGED;
        put_utf8(text, sink);
        return DA_OK;
    }
    libwps::WPSResult result;
    if (format == Format::works_text) {
        librevenge::RVNGString text;
        librevenge::RVNGTextTextGenerator generator(text);
        result = libwps::WPSDocument::parse(&input, &generator);
        if (result == libwps::WPS_OK) put_utf8(text, sink);
    } else {
        librevenge::RVNGStringVector sheets;
        librevenge::RVNGTextSpreadsheetGenerator generator(sheets);
        result = libwps::WPSDocument::parse(&input, &generator);
        if (result == libwps::WPS_OK)
            for (unsigned i = 0; i < sheets.size() && !sink.full(); ++i) put_utf8(sheets[i], sink);
    }
    if (result == libwps::WPS_ENCRYPTION_ERROR) return DA_ERR_PROTECTED;
    return result == libwps::WPS_OK ? DA_OK : DA_ERR_DAMAGED;
}

}  // namespace convkit
