// Chromium's "simple" disk cache: one file "<16 hex digits>_0" per entry
// holding a header and the key, the body (stream 1) with its end record,
// then the response head (stream 0), optionally the SHA-256 of the key, and
// the end record of stream 0. See docs/cache.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cache_entry.h"

// Reads the entry file (open as `fd`, `fileSize` bytes). False for anything
// that is not a whole entry of format version 5 with an address and a
// response head.
bool read_simple_entry(int fd, std::uint64_t fileSize, CacheEntry* out);

// The address in a simple-cache key: the key itself, or for a key of the
// partitioned cache ("_dk_<site> <site> <address>") the last of its three or
// more blank-separated parts; leading "<digits>/" prefixes are dropped. ""
// for a partitioned key of fewer parts.
std::string simple_key_address(std::string_view key);
