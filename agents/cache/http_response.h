// The response head a browser keeps with a cached page: its status and the
// header fields that decide whether and how the page is read.
#pragma once

#include <string>
#include <string_view>

struct HttpResponse {
    int status = 0;
    std::string mimeType;  // lower case, without parameters; "" when not given
    std::string charset;   // lower case; "" when not given
    std::string encoding;  // Content-Encoding, lower case, blanks removed; "" for none
};

// Reads a response head: the status line, then header lines. Lines end with
// CR LF or LF (Firefox) or a zero byte (Chromium). False when the first line
// is not an HTTP status line.
bool parse_response_head(std::string_view head, HttpResponse* out);
