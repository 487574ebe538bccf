// The statistics of the run that built the searchable index, kept under the
// indexer's settings key "Tamber": "ExistingStart" and "ExistingFinish" (12
// raw bytes each: an OLE Automation date, 8-byte floating-point days since
// 30 December 1899 in local time, then a 32-bit status), "ExistingWords" and
// "ExistingObjects" (32-bit numbers).
#pragma once

#include <cstdint>
#include <ctime>

enum : std::uint32_t { RUN_TIME_VALID = 0, RUN_TIME_INVALID = 1, RUN_TIME_NULL = 2 };

struct RunTime {
    double oleDate = 0;
    std::uint32_t status = RUN_TIME_INVALID;
};

struct RunStatistics {
    RunTime start;
    RunTime finish;
    std::uint32_t words = 0;
    std::uint32_t objects = 0;
};

// A valid run time of a moment.
RunTime RunTimeFromTime(std::time_t time);

// The local date and time of a valid run time (to the second); false for an
// invalid or null one, or a date outside the years 100 to 9999.
bool RunTimeToLocal(const RunTime& time, std::tm* local);

// Stores all four values: 1, or 0 when one cannot be written.
int WriteRunStatistics(const RunStatistics& statistics);

// Reads the four values; a missing or malformed one keeps its default
// (invalid times, 0 words, 0 objects).
RunStatistics ReadRunStatistics();
