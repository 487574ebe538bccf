#include "page_title.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <utility>

#include "platform/codepage.h"

namespace {

struct Span {
    std::size_t begin;
    std::size_t end;
};

std::size_t find_ignoring_case(std::string_view text, std::string_view lowerNeedle, std::size_t from) {
    for (std::size_t i = from; i + lowerNeedle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < lowerNeedle.size() &&
               std::tolower(static_cast<unsigned char>(text[i + k])) == lowerNeedle[k])
            ++k;
        if (k == lowerNeedle.size()) return i;
    }
    return std::string_view::npos;
}

// Where the text between "<title>" and "</title>" lies, both tags within
// the first kTitleScan bytes.
std::optional<Span> title_span(std::string_view page) {
    const std::string_view scanned = page.substr(0, kTitleScan);
    const std::size_t open = find_ignoring_case(scanned, "<title>", 0);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t begin = open + 7;
    const std::size_t close = find_ignoring_case(scanned, "</title>", begin);
    if (close == std::string_view::npos) return std::nullopt;
    return Span{begin, close};
}

bool well_formed_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// The character a reference stands for, for the numeric ones and the few
// named ones titles use; 0 when it is none of them.
char32_t reference(std::string_view name) {
    if (!name.empty() && name.front() == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string_view digits = name.substr(hex ? 2 : 1);
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
        return error == std::errc{} && end == digits.data() + digits.size() && value < 0x110000 ? value : 0;
    }
    constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0},
        {"ndash", 0x2013}, {"mdash", 0x2014}, {"laquo", 0xAB}, {"raquo", 0xBB}, {"copy", 0xA9}, {"hellip", 0x2026},
    };
    for (const auto& [known, code] : kNamed)
        if (name == known) return code;
    return 0;
}

void append_character(std::string& out, char32_t code) {
    const int byte = plat::unicode_to_cp1252(code);
    out += byte < 0 ? '?' : static_cast<char>(byte);
}

}  // namespace

std::string page_title(std::string_view page) {
    const std::optional<Span> span = title_span(page);
    if (!span) return {};
    std::string title;
    const std::size_t end = std::min(span->end, span->begin + kTitleChars);
    for (std::size_t i = span->begin; i < end; ++i) {
        const auto c = static_cast<unsigned char>(page[i]);
        if (c >= 0x20 && c != 0x7F) title += static_cast<char>(c);
    }
    return title;
}

std::string web_page_title(std::string_view page, std::string_view charset) {
    const std::optional<Span> span = title_span(page);
    if (!span) return {};
    const std::string_view raw = page.substr(span->begin, span->end - span->begin);
    const bool utf8 = charset == "utf-8" || charset == "utf8" || (charset.empty() && well_formed_utf8(raw));
    const std::string text = utf8 ? plat::utf8_to_cp1252(raw) : std::string(raw);

    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const std::size_t semicolon = text.find(';', i);
            if (semicolon != std::string::npos && semicolon - i <= 10) {
                if (const char32_t code = reference(std::string_view(text).substr(i + 1, semicolon - i - 1))) {
                    append_character(decoded, code);
                    i = semicolon;
                    continue;
                }
            }
        }
        decoded += text[i];
    }

    std::string title;
    std::size_t characters = 0;
    bool blank = false;
    for (char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte == 0xA0) {
            blank = !title.empty();
            continue;
        }
        if (blank) {
            if (++characters > kTitleChars) break;
            title += ' ';
            blank = false;
        }
        if (++characters > kTitleChars) break;
        title += c;
    }
    return title;
}
