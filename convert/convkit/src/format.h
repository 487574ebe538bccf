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
    zip,         // any other zip archive
    broken_zip,  // starts like a zip archive but cannot be opened
    no_text,     // identified, but a kind without text (pictures, sound, compressed data)
    unknown,
};

// Identifies `bytes` (the document, or its first DA_MAX_INPUT bytes).
// `magic` may be null when libmagic's database could not be loaded; the
// kit's own checks then decide alone.
Format identify(std::string_view bytes, magic_t magic);

}  // namespace convkit
