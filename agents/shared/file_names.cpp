#include "file_names.h"

std::string_view file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view path_extension(std::string_view path, std::string_view none) {
    const std::string_view name = file_name(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? none : name.substr(dot + 1);
}

std::string fold_case(std::string_view cp1252) {
    std::string folded(cp1252);
    for (char& c : folded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 'a' && byte <= 'z') {
            c = static_cast<char>(byte - 0x20);
        } else if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) {  // à..þ, not ÷
            c = static_cast<char>(byte - 0x20);
        } else if (byte == 0x9A || byte == 0x9C || byte == 0x9E) {  // š œ ž
            c = static_cast<char>(byte - 0x10);
        } else if (byte == 0xFF) {  // ÿ
            c = static_cast<char>(0x9F);
        }
    }
    return folded;
}
