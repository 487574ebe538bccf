#include "schedule_fields.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/codepage.h"

namespace {

// The user's time locale, made once; the process's global locale is left alone.
locale_t time_locale() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return made ? made : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

bool utf8_locale() {
    static const bool utf8 = [] {
        const char* codeset = nl_langinfo_l(CODESET, time_locale());
        return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }();
    return utf8;
}

// The locale's time format with the composite conversions spelt out.
std::string time_pattern() {
    std::string pattern = nl_langinfo_l(T_FMT, time_locale());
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

// The pattern without its seconds: "%S" goes, with what separates it from
// the conversion before it.
std::string pattern_without_seconds(const std::string& pattern) {
    std::size_t previousEnd = 0;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        std::size_t conversion = i + 1;
        if ((pattern[conversion] == 'O' || pattern[conversion] == 'E') && conversion + 1 < pattern.size()) ++conversion;
        if (pattern[conversion] == 'S') return pattern.substr(0, previousEnd) + pattern.substr(conversion + 1);
        previousEnd = conversion + 1;
        i = conversion;
    }
    return pattern;
}

std::string trimmed(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace

bool ParseFieldNumber(std::string_view text, int low, int high, int* value) {
    if (text.empty() || text.size() > 2) return false;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high) return false;
    *value = number;
    return true;
}

std::string FormatTimeOfDay(int hour, int minute) {
    std::tm time{};
    time.tm_hour = hour;
    time.tm_min = minute;
    char buffer[64];
    const std::string pattern = pattern_without_seconds(time_pattern());
    const std::size_t length = strftime_l(buffer, sizeof buffer, pattern.c_str(), &time, time_locale());
    const std::string text(buffer, length);
    return utf8_locale() ? plat::utf8_to_cp1252(text) : text;
}

bool ParseTimeOfDay(std::string_view text, int* hour, int* minute) {
    const std::string input = trimmed(utf8_locale() ? plat::cp1252_to_utf8(text) : std::string(text));
    if (input.empty()) return false;
    const std::string full = time_pattern();
    for (const std::string& pattern : {pattern_without_seconds(full), full, std::string("%H:%M"),
                                       std::string("%I:%M %p")}) {
        std::tm parsed{};
        const char* end = strptime_l(input.c_str(), pattern.c_str(), &parsed, time_locale());
        if (!end || *end != '\0') continue;
        *hour = parsed.tm_hour;
        *minute = parsed.tm_min;
        return true;
    }
    return false;
}
