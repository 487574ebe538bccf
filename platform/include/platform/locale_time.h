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

}  // namespace plat
