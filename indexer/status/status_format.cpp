#include "status_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/locale_time.h"

namespace {

constexpr std::size_t kTipLength = 64;

// Replaces the first conversion `%<letter>` of `format` by `argument`; "%%"
// is a percent sign. The format is never handed to printf, so a text from a
// language library cannot read arguments that are not there.
std::string fill(const std::string& format, char letter, const std::string& argument) {
    std::string out;
    bool filled = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == letter && !filled) {
                out += argument;
                filled = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

std::string FormatText(const std::string& format, const std::string& argument) { return fill(format, 's', argument); }

std::string FormatText(const std::string& format, int argument) {
    return fill(format, 'd', std::to_string(argument));
}

std::string FormatCount(std::uint32_t count) { return count ? std::to_string(count) : std::string(); }

std::string FormatLocalDateTime(const std::tm& local) {
    return plat::format_short_date(local) + " " + plat::format_time(local);
}

std::string FormatDateTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return FormatLocalDateTime(local);
}

std::string FormatRunTime(const RunTime& time) {
    std::tm local{};
    return RunTimeToLocal(time, &local) ? FormatLocalDateTime(local) : std::string();
}

std::int64_t RunDuration(const RunTime& start, const RunTime& finish) {
    std::tm unused{};
    if (!RunTimeToLocal(start, &unused) || !RunTimeToLocal(finish, &unused)) return 0;
    const double seconds = std::round((finish.oleDate - start.oleDate) * 86400.0);
    return seconds > 0 ? static_cast<std::int64_t>(seconds) : 0;
}

std::string FormatDuration(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string ScheduledRunText(const TamberTexts& texts, const SCHEDULE& schedule,
                             const std::optional<std::time_t>& nextRun) {
    if (schedule.kind == SCHEDULE_NEVER) return texts.get(IDS_NEVER);
    if (schedule.kind == SCHEDULE_AT_STARTUP) return FormatText(texts.get(IDS_MINUTES_AFTER_STARTUP), schedule.p[0]);
    return nextRun ? FormatDateTime(*nextRun) : texts.get(IDS_INVALID_DATE);
}

std::string TrayTipText(const TamberTexts& texts, const RunTime& finish) {
    std::string tip = texts.get(IDS_LAST_INDEX) + FormatRunTime(finish);
    if (tip.size() > kTipLength) tip.resize(kTipLength);
    return tip;
}

std::string ShortenMiddle(const std::string& text, const std::string& ellipsis,
                          const std::function<bool(const std::string&)>& fits) {
    if (fits(text)) return text;
    const std::size_t middle = text.size() / 2;
    std::string shortened = text;
    for (std::size_t cut = 1; cut <= middle; ++cut) {
        shortened = text.substr(0, middle - cut) + ellipsis + text.substr(std::min(text.size(), middle + cut));
        if (fits(shortened)) break;
    }
    return shortened;
}
