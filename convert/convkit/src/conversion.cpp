#include "conversion.h"

#include <exception>
#include <new>

#include "converters.h"
#include "convkit.h"
#include "text_sink.h"

namespace convkit {

namespace {

// Formats that cannot be read from a part of their bytes.
bool needs_whole_file(Format format) {
    switch (format) {
    case Format::pdf:
    case Format::docx:
    case Format::xlsx:
    case Format::pptx:
    case Format::odt:
    case Format::ods:
    case Format::odp:
    case Format::zip:
    case Format::broken_zip:
    case Format::doc:
    case Format::xls:
    case Format::ppt:
    case Format::wordperfect:
    case Format::works_text:
    case Format::works_sheet:
        return true;
    default:
        return false;
    }
}

std::int32_t dispatch(std::string_view bytes, Format format, std::uint16_t fallback, TextSink& sink) {
    switch (format) {
    case Format::empty:
    case Format::no_text:
        return DA_OK;
    case Format::plain_text:
        return convert_plain_text(bytes, sink);
    case Format::html:
        return convert_html(bytes, sink);
    case Format::rtf:
        return convert_rtf(bytes, sink);
    case Format::pdf:
        return convert_pdf(bytes, sink);
    case Format::email:
    case Format::mbox:
        return convert_email(bytes, format == Format::mbox, sink);
    case Format::docx:
    case Format::xlsx:
    case Format::pptx:
        return convert_ooxml(bytes, format, sink);
    case Format::odt:
    case Format::ods:
    case Format::odp:
        return convert_odf(bytes, sink);
    case Format::doc:
        return convert_word(bytes, sink);
    case Format::xls:
        return convert_excel(bytes, sink);
    case Format::ppt:
        return convert_powerpoint(bytes, sink);
    case Format::wordperfect:
    case Format::works_text:
    case Format::works_sheet:
        return convert_revenge(bytes, format, sink);
    case Format::zip:
        return convert_zip_listing(bytes, sink);
    case Format::broken_zip:
        return DA_ERR_DAMAGED;
    case Format::unknown:
        return fallback == DA_FORMAT_STRINGS ? convert_strings(bytes, sink) : DA_ERR_UNKNOWN_FORMAT;
    }
    return DA_ERR_UNKNOWN_FORMAT;
}

}  // namespace

std::int32_t convert_document(std::string_view bytes, bool truncated, Format format, std::uint16_t fallback,
                              std::string& text) {
    text.clear();
    if (truncated && needs_whole_file(format)) return DA_ERR_TOO_LARGE;
    try {
        TextSink sink(DA_MAX_TEXT);
        std::int32_t result = dispatch(bytes, format, fallback, sink);
        if (result == DA_OK) text = sink.take();
        return result;
    } catch (const std::bad_alloc&) {
        return DA_ERR_NO_MEMORY;
    } catch (const std::exception&) {
        return DA_ERR_DAMAGED;
    }
}

}  // namespace convkit
