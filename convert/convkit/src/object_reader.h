// Reading a document's bytes through its redirected-input object.
#pragma once

#include <cstdint>
#include <string>

namespace convkit {

// Reads the object behind `io` (a record that begins with a RIO_HEADER)
// from its current position into `bytes`, at most DA_MAX_INPUT bytes;
// `truncated` tells whether more followed. DA_OK or DA_ERR_READ.
std::int32_t read_object(void* io, std::string& bytes, bool& truncated);

}  // namespace convkit
