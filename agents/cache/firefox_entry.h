// Firefox's disk cache ("cache2"): one file per entry in its "entries"
// directory, named by the SHA-1 of the entry's key. The file holds the
// data as received, then the metadata, then the data's length as a 32-bit
// big-endian number in its last four bytes. See docs/cache.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cache_entry.h"

// Reads the entry file (open as `fd`, `fileSize` bytes): the address from its
// key, the response head from its metadata, the data as the body. False for
// anything that is not a whole entry of metadata versions 1 to 3, or has no
// address or response head.
bool read_cache2_entry(int fd, std::uint64_t fileSize, CacheEntry* out);

// The address in a cache2 key: the key is a list of tags, each ended by ",",
// up to the tag that begins with ":" and holds the address. "" when there is
// none.
std::string cache2_key_address(std::string_view key);
