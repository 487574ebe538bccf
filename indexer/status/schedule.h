// The indexing schedule: its record and the rules that give the time of the
// next scheduled run.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

enum ScheduleKind : std::int32_t {
    SCHEDULE_NEVER = 0,
    SCHEDULE_AT_STARTUP = 1,  // p1: minutes after the program starts
    SCHEDULE_HOURLY = 2,      // p1: minute of the hour
    SCHEDULE_DAILY = 3,       // p1-p7: Sunday ... Saturday (1 = run); p8: hour; p9: minute
    SCHEDULE_WEEKLY = 4,      // p1: day of the week (1 = Sunday); p2: hour; p3: minute
    SCHEDULE_MONTHLY = 5,     // p1: minute; p2: hour; p3: day of the month
};

// Ten 32-bit integers, 40 bytes as stored. Parameters a kind does not use are 0.
struct SCHEDULE {
    std::int32_t kind = SCHEDULE_AT_STARTUP;
    std::int32_t p[9] = {};
};
static_assert(sizeof(SCHEDULE) == 40, "the schedule record is stored as 40 bytes");

inline bool operator==(const SCHEDULE& a, const SCHEDULE& b) {
    if (a.kind != b.kind) return false;
    for (int i = 0; i < 9; ++i)
        if (a.p[i] != b.p[i]) return false;
    return true;
}

// True for a known kind whose parameters lie in their ranges (parameters
// the kind does not use are not looked at).
bool ScheduleIsValid(const SCHEDULE& schedule);

// The next scheduled run after local time `now`, or none (never; at startup
// except at the program's start, where it is `now` plus p1 minutes; a daily
// schedule without days). A run is due once the time is earlier than now.
std::optional<std::time_t> NextScheduledRun(const SCHEDULE& schedule, std::time_t now, bool programStart);
