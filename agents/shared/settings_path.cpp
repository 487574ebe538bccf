#include "settings_path.h"

#include <filesystem>

#include "platform/codepage.h"

std::string settings_path(const std::string& cp1252) {
    if (cp1252.empty()) return {};
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(plat::cp1252_to_utf8(cp1252), error);
    if (error) return {};
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}
