// One fuzz input through a shipped converter (the one the target or test is
// built with): the bytes as the source file, the text into a memory file.
// Aborts when the converter writes more than its limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace converterfuzz {

void convert_one(const std::uint8_t* data, std::size_t size);

}  // namespace converterfuzz
