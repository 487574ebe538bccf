// The order names and descriptions are shown in: letters without regard to
// case, then the bytes.
#pragma once

#include <algorithm>
#include <string_view>

inline bool sorts_before(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
        if (lower(a[i]) != lower(b[i])) return lower(a[i]) < lower(b[i]);
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}
