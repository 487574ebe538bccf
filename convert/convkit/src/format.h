// Identification of a document's format from its content.
#pragma once

#include <magic.h>

#include <string_view>

namespace convkit {

enum class Format {
    empty,       // no bytes at all
    plain_text,
    html,
    rtf,
    pdf,
    email,       // one RFC 5322 message
    mbox,        // messages after "From " separator lines
    docx,
    xlsx,
    pptx,
    odt,         // OpenDocument text, spreadsheet and presentation
    ods,
    odp,
    doc,         // Word, Excel and PowerPoint 97-2003 (compound files)
    xls,
    ppt,
    wordperfect,  // libwpd
    works_text,   // libwps: Works, Write and Word for DOS texts
    works_sheet,  // libwps: Lotus 1-2-3, Quattro Pro and Works spreadsheets and databases
    zip,         // any other zip archive
    broken_zip,  // starts like a zip archive but cannot be opened
    no_text,     // identified, but a kind without text (pictures, sound, compressed data)
    unknown,
};

// libmagic as identify() uses it, with its database loaded; null when the
// database cannot be loaded. The caller closes it with magic_close.
magic_t open_magic();

// Identifies `bytes` (the document, or its first DA_MAX_INPUT bytes). The
// kit's own checks come first: containers, PDF, RTF, byte-order marks, and
// text found by a scan of the head (then e-mail, SVG, HTML or plain text).
// Only what is left goes to `magic`, for the binary kinds without text; it
// may be null, and such bytes are then unidentified.
Format identify(std::string_view bytes, magic_t magic);

}  // namespace convkit
