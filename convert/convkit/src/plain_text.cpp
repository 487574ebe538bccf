#include "converters.h"
#include "convkit.h"
#include "text_decode.h"
#include "text_sink.h"

namespace convkit {

std::int32_t convert_plain_text(std::string_view bytes, TextSink& sink) {
    std::size_t bom;
    Encoding encoding = sniff_encoding(bytes, bom);
    // A line end of one byte becomes two: a little more than the input.
    sink.reserve(bytes.size() + bytes.size() / 32);
    decode(bytes.substr(bom), encoding, sink);
    return DA_OK;
}

}  // namespace convkit
