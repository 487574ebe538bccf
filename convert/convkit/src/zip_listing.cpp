#include "converters.h"
#include "convkit.h"
#include "text_decode.h"
#include "text_sink.h"
#include "zip_archive.h"

namespace convkit {

// Entry names are UTF-8 when the archive says so and usually when it does
// not; anything else is taken as Windows-1252.
std::int32_t convert_zip_listing(std::string_view bytes, TextSink& sink) {
    ZipArchive zip(bytes);
    if (!zip.is_open()) return DA_ERR_DAMAGED;
    for (const std::string& name : zip.names()) {
        std::size_t bom;
        decode(name, sniff_encoding(name, bom), sink);
        sink.line_break();
        if (sink.full()) break;
    }
    return DA_OK;
}

}  // namespace convkit
