#include "cache_entry.h"

#include <cctype>

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

bool web_address(std::string_view address) {
    if (address.size() > kMaxAddress) return false;
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    for (std::string_view scheme : {"http://", "https://", "ftp://"})
        if (starts_with_ignoring_case(address, scheme) && address.size() > scheme.size()) return true;
    return false;
}
