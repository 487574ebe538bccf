#include "run_statistics.h"

#include <cmath>
#include <cstring>
#include <string>

#include "ksd_cmn.h"
#include "tamber_settings.h"

namespace {

constexpr std::uint32_t kRunTimeSize = 12;
// Days from 30 December 1899 to 1 January 1970.
constexpr double kOleEpochDays = 25569.0;
// The dates an OLE Automation date may hold: 1 January 100 to 31 December 9999.
constexpr double kOleFirstDay = -657434.0;
constexpr double kOleLastDay = 2958466.0;

int write_time(const char* name, const RunTime& time) {
    unsigned char bytes[kRunTimeSize];
    std::memcpy(bytes, &time.oleDate, 8);
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<unsigned char>(time.status >> (8 * i));
    return SetRegValue(TamberKeyPath().c_str(), name, bytes, kRunTimeSize);
}

void read_time(const char* name, RunTime* time) {
    unsigned char bytes[kRunTimeSize];
    std::uint32_t size = 0;
    if (!GetRegValue(TamberKeyPath().c_str(), name, bytes, kRunTimeSize, &size) || size != kRunTimeSize) return;
    std::memcpy(&time->oleDate, bytes, 8);
    time->status = 0;
    for (int i = 0; i < 4; ++i) time->status |= std::uint32_t{bytes[8 + i]} << (8 * i);
}

}  // namespace

RunTime RunTimeFromTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    RunTime result;
    result.oleDate = kOleEpochDays + static_cast<double>(time + local.tm_gmtoff) / 86400.0;
    result.status = RUN_TIME_VALID;
    return result;
}

bool RunTimeToLocal(const RunTime& time, std::tm* local) {
    if (time.status != RUN_TIME_VALID || !std::isfinite(time.oleDate) || time.oleDate < kOleFirstDay ||
        time.oleDate >= kOleLastDay)
        return false;
    // Before the epoch day the fraction still counts forward from midnight:
    // -1.25 is 29 December 1899, 06:00.
    double whole = 0;
    const double fraction = std::fabs(std::modf(time.oleDate, &whole));
    long long day = static_cast<long long>(whole);
    long long second = std::llround(fraction * 86400.0);
    if (second >= 86400) {
        second -= 86400;
        day += time.oleDate < 0 ? -1 : 1;
    }
    // Civil date of a day count from 1 March of year 0 (proleptic Gregorian).
    const long long z = day - static_cast<long long>(kOleEpochDays) + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    *local = std::tm{};
    local->tm_year = static_cast<int>(year - 1900);
    local->tm_mon = month - 1;
    local->tm_mday = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    local->tm_hour = static_cast<int>(second / 3600);
    local->tm_min = static_cast<int>(second / 60 % 60);
    local->tm_sec = static_cast<int>(second % 60);
    local->tm_wday = static_cast<int>(((day - static_cast<long long>(kOleEpochDays)) % 7 + 11) % 7);
    local->tm_isdst = -1;
    return true;
}

int WriteRunStatistics(const RunStatistics& statistics) {
    const std::string key = TamberKeyPath();
    return write_time("ExistingStart", statistics.start) && write_time("ExistingFinish", statistics.finish) &&
           SetRegValue(key.c_str(), "ExistingWords", statistics.words) &&
           SetRegValue(key.c_str(), "ExistingObjects", statistics.objects);
}

RunStatistics ReadRunStatistics() {
    RunStatistics statistics;
    const std::string key = TamberKeyPath();
    read_time("ExistingStart", &statistics.start);
    read_time("ExistingFinish", &statistics.finish);
    GetRegValue(key.c_str(), "ExistingWords", &statistics.words);
    GetRegValue(key.c_str(), "ExistingObjects", &statistics.objects);
    return statistics;
}
