// What the agent reads of one entry file of a browser's disk cache: the
// page's address, its response head and where its body lies in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "http_response.h"

struct CacheEntry {
    std::string address;
    HttpResponse response;
    std::uint64_t bodyOffset = 0;
    std::uint64_t bodySize = 0;
};

// The longest address taken; longer ones are not pages a person read.
inline constexpr std::size_t kMaxAddress = 4096;

// Whether the address is one the agent hands out and opens: http, https or
// ftp (ignoring case), within kMaxAddress, without blanks or control
// characters.
bool web_address(std::string_view address);
