#include "file_types.h"

#include <cctype>

std::string type_key(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos && name.size() - dot == 4) return std::string("X").append(name.substr(dot));
    return "x.fon";
}

unsigned key_type(std::string_view key) {
    std::string lower(key);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "x.htm" || lower == "x.html") return kTypeHtml;
    if (lower == "x.gif") return kTypeGif;
    if (lower == "x.jpg") return kTypeJpg;
    return kTypeOther;
}

bool picture_type(std::string_view mimeType) { return mimeType.substr(0, 6) == "image/"; }

unsigned response_type(std::string_view mimeType) {
    if (mimeType == "text/html" || mimeType == "application/xhtml+xml") return kTypeHtml;
    if (mimeType == "image/gif") return kTypeGif;
    if (mimeType == "image/jpeg" || mimeType == "image/pjpeg") return kTypeJpg;
    if (mimeType == "text/plain" || mimeType == "application/pdf" || picture_type(mimeType)) return kTypeOther;
    return 0;
}

std::string picture_title(unsigned type) {
    return type == kTypeGif ? "GIF" : type == kTypeJpg ? "JPG" : "";
}
