// The indexer's own values under its key "Tamber": the schedule record
// ("Schedule", 40 bytes) and how the end of a run is announced
// ("Notification", 8 bytes). Both are ten or two little-endian 32-bit
// integers. (The statistics of the searchable index are kept by the run
// library, run_statistics.h.)
#pragma once

#include <cstdint>

#include "schedule.h"

struct NOTIFICATION {
    std::uint32_t showDialog = 1;  // show the completion window
    std::uint32_t playSound = 1;   // play the completion sound
};
static_assert(sizeof(NOTIFICATION) == 8, "the notification flags are stored as 8 bytes");

inline constexpr const char* TAMBER_SCHEDULE = "Schedule";
inline constexpr const char* TAMBER_NOTIFICATION = "Notification";

// The stored record; at startup with 0 minutes when it is missing, not 40
// bytes long, or out of range for its kind.
SCHEDULE ReadSchedule();

// Stores the record: 1, or 0 when it cannot be written.
int WriteSchedule(const SCHEDULE& schedule);

// The stored flags; both 1 when the value is missing or not 8 bytes long.
NOTIFICATION ReadNotification();

// Stores the flags: 1, or 0 when they cannot be written.
int WriteNotification(const NOTIFICATION& notification);
