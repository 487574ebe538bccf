#include "tamber_values.h"

#include "ksd_cmn.h"
#include "tamber_settings.h"

namespace {

// Reads `count` little-endian 32-bit integers of the value `name`; false
// when it is missing or has another length.
bool read_integers(const char* name, std::uint32_t* out, std::uint32_t count) {
    unsigned char bytes[40];
    std::uint32_t size = 0;
    if (!GetRegValue(TamberKeyPath().c_str(), name, bytes, 4 * count, &size) || size != 4 * count) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = 0;
        for (int b = 0; b < 4; ++b) out[i] |= std::uint32_t{bytes[4 * i + b]} << (8 * b);
    }
    return true;
}

int write_integers(const char* name, const std::uint32_t* values, std::uint32_t count) {
    unsigned char bytes[40];
    for (std::uint32_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(values[i] >> (8 * b));
    return SetRegValue(TamberKeyPath().c_str(), name, bytes, 4 * count);
}

}  // namespace

SCHEDULE ReadSchedule() {
    std::uint32_t fields[10];
    if (!read_integers(TAMBER_SCHEDULE, fields, 10)) return SCHEDULE{};
    SCHEDULE schedule;
    schedule.kind = static_cast<std::int32_t>(fields[0]);
    for (int i = 0; i < 9; ++i) schedule.p[i] = static_cast<std::int32_t>(fields[i + 1]);
    return ScheduleIsValid(schedule) ? schedule : SCHEDULE{};
}

int WriteSchedule(const SCHEDULE& schedule) {
    std::uint32_t fields[10] = {static_cast<std::uint32_t>(schedule.kind)};
    for (int i = 0; i < 9; ++i) fields[i + 1] = static_cast<std::uint32_t>(schedule.p[i]);
    return write_integers(TAMBER_SCHEDULE, fields, 10);
}

NOTIFICATION ReadNotification() {
    std::uint32_t flags[2];
    if (!read_integers(TAMBER_NOTIFICATION, flags, 2)) return NOTIFICATION{};
    return NOTIFICATION{flags[0], flags[1]};
}

int WriteNotification(const NOTIFICATION& notification) {
    const std::uint32_t flags[2] = {notification.showDialog, notification.playSound};
    return write_integers(TAMBER_NOTIFICATION, flags, 2);
}
