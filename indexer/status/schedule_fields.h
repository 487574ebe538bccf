// What the Schedule page accepts in its fields, and how it writes times.
#pragma once

#include <string>
#include <string_view>

// One or two decimal digits with a value from `low` to `high` ("5" and "05"
// pass; "", " 5" and "123" do not). Stores the value in *value.
bool ParseFieldNumber(std::string_view text, int low, int high, int* value);

// A time of day as the user's locale writes it, without seconds: the
// locale's time format with its seconds field taken out ("%H:%M" in the C
// locale, "%I:%M %p" in one with AM and PM). Windows-1252.
std::string FormatTimeOfDay(int hour, int minute);

// A text the user's locale accepts as a time of day alone: its time format
// with or without seconds, or the 24-hour "hh:mm" and 12-hour "hh:mm AM"
// forms, with blanks around it. Windows-1252 in; hour and minute out.
bool ParseTimeOfDay(std::string_view text, int* hour, int* minute);
