#include "schedule.h"

namespace {

bool in_range(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

std::tm local_of(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

// The local time of day `day` (relative to `base`'s day, normalised) at
// hour:minute:00.
std::time_t at(const std::tm& base, int dayOffset, int hour, int minute) {
    std::tm moment = base;
    moment.tm_mday += dayOffset;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = 0;
    moment.tm_isdst = -1;
    return std::mktime(&moment);
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month0) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[month0] + (month0 == 1 && leap(year) ? 1 : 0);
}

// Day `day` of the month `monthOffset` months after `base`'s month, the
// month's last day when it has fewer days, at hour:minute:00.
std::time_t in_month(const std::tm& base, int monthOffset, int day, int hour, int minute) {
    std::tm moment{};
    const int months = base.tm_year * 12 + base.tm_mon + monthOffset;
    moment.tm_year = months / 12;
    moment.tm_mon = months % 12;
    const int last = days_in_month(moment.tm_year + 1900, moment.tm_mon);
    moment.tm_mday = day > last ? last : day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_isdst = -1;
    return std::mktime(&moment);
}

}  // namespace

bool ScheduleIsValid(const SCHEDULE& s) {
    switch (s.kind) {
        case SCHEDULE_NEVER: return true;
        case SCHEDULE_AT_STARTUP:
        case SCHEDULE_HOURLY: return in_range(s.p[0], 0, 59);
        case SCHEDULE_DAILY: return in_range(s.p[7], 0, 23) && in_range(s.p[8], 0, 59);
        case SCHEDULE_WEEKLY: return in_range(s.p[0], 1, 7) && in_range(s.p[1], 0, 23) && in_range(s.p[2], 0, 59);
        case SCHEDULE_MONTHLY: return in_range(s.p[0], 0, 59) && in_range(s.p[1], 0, 23) && in_range(s.p[2], 1, 31);
    }
    return false;
}

std::optional<std::time_t> NextScheduledRun(const SCHEDULE& s, std::time_t now, bool programStart) {
    if (!ScheduleIsValid(s)) return std::nullopt;
    const std::tm today = local_of(now);
    switch (s.kind) {
        case SCHEDULE_AT_STARTUP:
            if (!programStart) return std::nullopt;
            return now + std::time_t{s.p[0]} * 60;
        case SCHEDULE_HOURLY: {
            const std::time_t thisHour = at(today, 0, today.tm_hour, s.p[0]);
            if (now <= thisHour) return thisHour;
            return at(today, 0, today.tm_hour, 0) + 3600 + std::time_t{s.p[0]} * 60;
        }
        case SCHEDULE_DAILY:
            for (int day = 0; day <= 7; ++day) {
                const std::time_t candidate = at(today, day, s.p[7], s.p[8]);
                if (candidate < now) continue;
                if (s.p[local_of(candidate).tm_wday] == 1) return candidate;
            }
            return std::nullopt;
        case SCHEDULE_WEEKLY: {
            const int offset = (s.p[0] - 1) - today.tm_wday;
            const std::time_t thisWeek = at(today, offset, s.p[1], s.p[2]);
            return now > thisWeek ? at(today, offset + 7, s.p[1], s.p[2]) : thisWeek;
        }
        case SCHEDULE_MONTHLY: {
            const std::time_t thisMonth = in_month(today, 0, s.p[2], s.p[1], s.p[0]);
            return now > thisMonth ? in_month(today, 1, s.p[2], s.p[1], s.p[0]) : thisMonth;
        }
    }
    return std::nullopt;
}
