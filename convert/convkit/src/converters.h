// The converters: each turns a document's bytes into text in the sink and
// returns DA_OK or a DA_ERR_* code. Text produced before a failure is
// discarded by the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "format.h"

namespace convkit {

class TextSink;

// Plain text in UTF-8, UTF-16 with a byte-order mark, or Windows-1252.
std::int32_t convert_plain_text(std::string_view bytes, TextSink& sink);

// HTML in the encoding its byte-order mark, its <meta> charset or its bytes
// tell; convert_html_utf8 takes markup already decoded to UTF-8.
std::int32_t convert_html(std::string_view bytes, TextSink& sink);
std::int32_t convert_html_utf8(std::string_view utf8, TextSink& sink);

std::int32_t convert_rtf(std::string_view bytes, TextSink& sink);

std::int32_t convert_pdf(std::string_view bytes, TextSink& sink);

// Format::docx, xlsx or pptx.
std::int32_t convert_ooxml(std::string_view bytes, Format format, TextSink& sink);

// Format::odt, ods or odp.
std::int32_t convert_odf(std::string_view bytes, TextSink& sink);

// Word, Excel and PowerPoint 97-2003: compound files holding a
// "WordDocument", "Workbook" (or "Book") or "PowerPoint Document" stream.
std::int32_t convert_word(std::string_view bytes, TextSink& sink);
std::int32_t convert_excel(std::string_view bytes, TextSink& sink);
std::int32_t convert_powerpoint(std::string_view bytes, TextSink& sink);

// Format::wordperfect, works_text or works_sheet when the import libraries
// accept the bytes (`compound`: they are a compound file no other reader
// took), else Format::unknown; and the conversion of such a document.
Format identify_revenge(std::string_view bytes, bool compound);
std::int32_t convert_revenge(std::string_view bytes, Format format, TextSink& sink);

// One message, or every message of an mbox file.
std::int32_t convert_email(std::string_view bytes, bool mbox, TextSink& sink);

// Set-up of the libraries behind the converters, from the first DAInit.
void start_email();
void start_pdf();

// A plain zip archive: the names of its entries.
std::int32_t convert_zip_listing(std::string_view bytes, TextSink& sink);

// The fallback: runs of printable characters.
std::int32_t convert_strings(std::string_view bytes, TextSink& sink);

}  // namespace convkit
