#include "run_statistics.h"

#include <cstring>
#include <string>

#include "ksd_cmn.h"
#include "tamber_settings.h"

namespace {

constexpr std::uint32_t kRunTimeSize = 12;
// Days from 30 December 1899 to 1 January 1970.
constexpr double kOleEpochDays = 25569.0;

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
