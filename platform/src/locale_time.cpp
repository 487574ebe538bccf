// Short date and time texts in the user's LC_TIME locale, without touching
// the process's global locale.
#include "platform/locale_time.h"

#include "platform/codepage.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstring>
#include <string>

namespace plat {

namespace {

// The user's time locale, made once for the life of the process.
locale_t time_locale() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return made ? made : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

// Whether the locale's texts are UTF-8 and need converting at our edge.
bool utf8_locale() {
    static const bool utf8 = [] {
        const char* codeset = nl_langinfo_l(CODESET, time_locale());
        return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }();
    return utf8;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool valid_date(int year, int month, int day) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    return day <= days[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

// Digits at text[*at], between min_digits and max_digits of them.
bool number(std::string_view text, std::size_t* at, std::size_t min_digits, std::size_t max_digits, int* out) {
    std::size_t start = *at;
    int value = 0;
    while (*at < text.size() && *at - start < max_digits && std::isdigit(static_cast<unsigned char>(text[*at])))
        value = value * 10 + (text[(*at)++] - '0');
    *out = value;
    return *at - start >= min_digits;
}

bool parse_iso(std::string_view text, int* year, int* month, int* day) {
    std::size_t at = 0;
    return number(text, &at, 4, 4, year) && at < text.size() && text[at++] == '-' && number(text, &at, 1, 2, month) &&
           at < text.size() && text[at++] == '-' && number(text, &at, 1, 2, day) && at == text.size();
}

bool parse_locale(std::string_view text, int* year, int* month, int* day) {
    std::tm parsed{};
    if (!parse_with_pattern(text, "%x", &parsed)) return false;
    *year = parsed.tm_year + 1900;
    *month = parsed.tm_mon + 1;
    *day = parsed.tm_mday;
    return true;
}

}  // namespace

std::string format_with_pattern(const std::string& pattern, const std::tm& local) {
    std::string buffer(64, '\0');
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::size_t length = strftime_l(buffer.data(), buffer.size(), pattern.c_str(), &local, time_locale());
        if (length > 0) {
            buffer.resize(length);
            return utf8_locale() ? utf8_to_cp1252(buffer) : buffer;
        }
        buffer.resize(buffer.size() * 4);
    }
    return "";
}

bool parse_with_pattern(std::string_view text, const std::string& pattern, std::tm* out) {
    const std::string input = utf8_locale() ? cp1252_to_utf8(text) : std::string(text);
    const char* end = strptime_l(input.c_str(), pattern.c_str(), out, time_locale());
    return end && *end == '\0';
}

std::string time_pattern() {
    const std::string pattern = nl_langinfo_l(T_FMT, time_locale());
    std::string expanded;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            expanded += pattern[i];
            continue;
        }
        const char conversion = pattern[++i];
        if (conversion == 'T') expanded += "%H:%M:%S";
        else if (conversion == 'R') expanded += "%H:%M";
        else if (conversion == 'r') expanded += nl_langinfo_l(T_FMT_AMPM, time_locale());
        else expanded += {'%', conversion};
    }
    return expanded.empty() ? "%H:%M:%S" : expanded;
}

std::string format_short_date(const std::tm& local) { return format_with_pattern("%x", local); }

std::string format_time(const std::tm& local) { return format_with_pattern("%X", local); }

bool parse_date(std::string_view text, std::tm* out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    int year = 0;
    int month = 0;
    int day = 0;
    if (!(parse_iso(text, &year, &month, &day) || parse_locale(text, &year, &month, &day)) ||
        !valid_date(year, month, day))
        return false;
    *out = std::tm{};
    out->tm_year = year - 1900;
    out->tm_mon = month - 1;
    out->tm_mday = day;
    out->tm_isdst = -1;
    return true;
}

}  // namespace plat
