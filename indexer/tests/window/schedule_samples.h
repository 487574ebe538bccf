// Local times and schedule records as the tests write them.
#pragma once

#include <ctime>
#include <initializer_list>

#include "schedule.h"

namespace tamber_test {

inline std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A record of `kind` with its first parameters; the others 0.
inline SCHEDULE MakeSchedule(std::int32_t kind, std::initializer_list<std::int32_t> parameters) {
    SCHEDULE schedule;
    schedule.kind = kind;
    int i = 0;
    for (std::int32_t p : parameters) schedule.p[i++] = p;
    return schedule;
}

}  // namespace tamber_test
