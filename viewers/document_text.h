// A document's text as the conversion kit makes it, read straight from a
// file.
#pragma once

#include <cstdint>
#include <string>

struct DocumentText {
    std::int32_t result = 0;  // DA_OK, or the kit's DA_ERR_* code, or -errno when the file cannot be opened
    std::string text;         // Windows-1252 with CR LF line ends
};

// Identifies and converts the file at `path` (a file-system path); a
// document of unknown format yields its printable runs.
DocumentText ReadDocumentText(const std::string& path);

// A sentence for the user about a failed result.
std::string DescribeFailure(std::int32_t result);
