// Reading a stretch of a file by its offset, as the cache formats locate
// their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads `size` bytes at `offset` of the open file into *out. False when the
// file holds fewer bytes there or cannot be read.
bool read_range(int fd, std::uint64_t offset, std::size_t size, std::string* out);
