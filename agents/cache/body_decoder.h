// Undoing the content encodings a web server applied to a page: gzip,
// deflate, brotli and zstd, through zlib, libbrotlidec and libzstd.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes `body` stored with the Content-Encoding `encoding` ("" or
// "identity" for none; a list such as "gzip,br" is undone from its end).
// At most `limit` bytes come out: a longer result is cut there, which also
// bounds what a small hostile body can cost. False when an encoding is not
// known or the data is damaged or cut short (nothing partial is kept).
bool decode_body(std::string_view encoding, std::string body, std::size_t limit, std::string* out);
