// The user's locale date and time texts (LC_TIME of the C library), standing
// in for the short date and time formats of the original platform.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace plat {

// The short date ("%x") and the time ("%X") of a local time.
std::string format_short_date(const std::tm& local);
std::string format_time(const std::tm& local);

// Parses a date typed by the user: the locale's short date form, or ISO
// 8601 (YYYY-MM-DD). On success fills year, month and day of *out (the rest
// zero, tm_isdst -1) and returns true.
bool parse_date(std::string_view text, std::tm* out);

// The locale's time format with its composite conversions ("%T", "%R",
// "%r") spelt out, so that callers can adapt it field by field.
std::string time_pattern();

// A local time written with a strftime pattern in the user's locale.
// Windows-1252.
std::string format_with_pattern(const std::string& pattern, const std::tm& local);

// Reads the whole of `text` (Windows-1252) with a strptime pattern in the
// user's locale, filling the fields the pattern names into *out. False when
// the pattern does not match or text is left over.
bool parse_with_pattern(std::string_view text, const std::string& pattern, std::tm* out);

}  // namespace plat
