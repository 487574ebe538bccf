#include "schedule_fields.h"

#include <cctype>
#include <ctime>

#include "platform/locale_time.h"

namespace {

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
    return plat::format_with_pattern(pattern_without_seconds(plat::time_pattern()), time);
}

bool ParseTimeOfDay(std::string_view text, int* hour, int* minute) {
    const std::string input = trimmed(text);
    if (input.empty()) return false;
    const std::string full = plat::time_pattern();
    for (const std::string& pattern : {pattern_without_seconds(full), full, std::string("%H:%M"),
                                       std::string("%I:%M %p")}) {
        std::tm parsed{};
        if (!plat::parse_with_pattern(input, pattern, &parsed)) continue;
        *hour = parsed.tm_hour;
        *minute = parsed.tm_min;
        return true;
    }
    return false;
}
