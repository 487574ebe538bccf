// The texts the status window, its tray icon and the completion window show.
// Windows-1252 in and out.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "run_statistics.h"
#include "schedule.h"
#include "tamber_texts.h"

// A counter: its decimal value, or nothing while it is 0.
std::string FormatCount(std::uint32_t count);

// A local time in the user's short date and time formats.
std::string FormatLocalDateTime(const std::tm& local);
std::string FormatDateTime(std::time_t time);

// A run time as FormatLocalDateTime writes it; "" when it is not a valid time.
std::string FormatRunTime(const RunTime& time);

// Seconds from start to finish (0 unless both are valid and finish is later).
std::int64_t RunDuration(const RunTime& start, const RunTime& finish);

// "%H:%M:%S" with the hours counted in full (a run of 26 hours is 26:00:00).
std::string FormatDuration(std::int64_t seconds);

// The scheduled-run field: "Never." for never, "%d minutes after startup."
// for at startup, else the next run's date and time, or the text for an
// invalid date when there is none.
std::string ScheduledRunText(const TamberTexts& texts, const SCHEDULE& schedule,
                             const std::optional<std::time_t>& nextRun);

// The tray tip: "Last index: " and the searchable index's finish (nothing
// after it when there is none), cut to 64 characters.
std::string TrayTipText(const TamberTexts& texts, const RunTime& finish);

// Shortens `text` until `fits` accepts it: its middle is replaced by
// `ellipsis`, one more character going on each side at every step. What is
// left when nothing more can go is returned even if it does not fit.
std::string ShortenMiddle(const std::string& text, const std::string& ellipsis,
                          const std::function<bool(const std::string&)>& fits);

// A text resource with one "%s" or "%d" filled in.
std::string FormatText(const std::string& format, const std::string& argument);
std::string FormatText(const std::string& format, int argument);
