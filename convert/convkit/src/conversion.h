// Conversion of an identified document into its Windows-1252 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format.h"

namespace convkit {

// `truncated`: the document goes on beyond `bytes`. `fallback` is the
// DA_FORMAT_* used for an unidentified format. DA_OK and the text, or an
// error and no text.
std::int32_t convert_document(std::string_view bytes, bool truncated, Format format, std::uint16_t fallback,
                              std::string& text);

}  // namespace convkit
