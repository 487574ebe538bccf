#include "converters.h"
#include "convkit.h"
#include "text_sink.h"

namespace convkit {

namespace {

bool printable(std::uint32_t c) { return c == '\t' || (c >= 0x20 && c < 0x7F); }

// Runs of at least DA_MIN_STRING_RUN printable ASCII characters, each on a
// line, first as single bytes, then as 16-bit little-endian units (the form
// Windows programs store text in). Bytes between runs are skipped.
void runs(std::string_view bytes, std::size_t width, TextSink& sink) {
    std::size_t start = 0, length = 0;
    auto flush = [&] {
        if (length >= DA_MIN_STRING_RUN) {
            for (std::size_t k = 0; k < length; ++k) sink.put(static_cast<unsigned char>(bytes[start + k * width]));
            sink.line_break();
        }
        length = 0;
    };
    for (std::size_t i = 0; i + width <= bytes.size() && !sink.full(); i += width) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (printable(c) && (width == 1 || bytes[i + 1] == 0)) {
            if (length++ == 0) start = i;
        } else {
            flush();
            i -= width - 1;  // a 16-bit run may start at the next byte
        }
    }
    flush();
}

}  // namespace

std::int32_t convert_strings(std::string_view bytes, TextSink& sink) {
    runs(bytes, 1, sink);
    runs(bytes, 2, sink);
    return DA_OK;
}

}  // namespace convkit
