#include "schedule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "ksd_cmn.h"
#include "schedule_fields.h"
#include "schedule_samples.h"
#include "tamber_settings.h"
#include "tamber_values.h"
#include "temp_home.h"

namespace {

using tamber_test::LocalTime;
using tamber_test::MakeSchedule;

SCHEDULE daily(std::initializer_list<int> days, int hour, int minute) {
    SCHEDULE schedule = MakeSchedule(SCHEDULE_DAILY, {});
    for (int day : days) schedule.p[day] = 1;
    schedule.p[7] = hour;
    schedule.p[8] = minute;
    return schedule;
}

// 2 January 2023 is a Monday.
constexpr int kMonday = 2;
constexpr int kSunday = 1;

struct NextRunCase {
    const char* name;
    SCHEDULE schedule;
    std::time_t now;
    bool programStart;
    std::optional<std::time_t> expected;
};

TEST(TamberScheduleTest, NextRunFollowsTheRulesOfEachKind) {
    const std::time_t startup = LocalTime(2023, 1, 4, 9, 17);
    const NextRunCase cases[] = {
        {"never", MakeSchedule(SCHEDULE_NEVER, {}), startup, true, std::nullopt},
        {"at startup, 5 minutes", MakeSchedule(SCHEDULE_AT_STARTUP, {5}), startup, true, startup + 300},
        {"at startup, after its run", MakeSchedule(SCHEDULE_AT_STARTUP, {5}), startup + 900, false, std::nullopt},
        {"hourly, minute ahead", MakeSchedule(SCHEDULE_HOURLY, {30}), LocalTime(2023, 1, 4, 10, 15), false,
         LocalTime(2023, 1, 4, 10, 30)},
        {"hourly, minute passed", MakeSchedule(SCHEDULE_HOURLY, {30}), LocalTime(2023, 1, 4, 10, 45), false,
         LocalTime(2023, 1, 4, 11, 30)},
        {"hourly, last hour of the day", MakeSchedule(SCHEDULE_HOURLY, {5}), LocalTime(2023, 1, 31, 23, 6), false,
         LocalTime(2023, 2, 1, 0, 5)},
        {"daily Monday, before the time", daily({kMonday - 1}, 9, 0), LocalTime(2023, 1, kMonday, 8, 0), false,
         LocalTime(2023, 1, kMonday, 9, 0)},
        {"daily Monday, after the time", daily({kMonday - 1}, 9, 0), LocalTime(2023, 1, kMonday, 10, 0), false,
         LocalTime(2023, 1, kMonday + 7, 9, 0)},
        {"daily Monday, seen from Tuesday", daily({kMonday - 1}, 9, 0), LocalTime(2023, 1, 3, 8, 0), false,
         LocalTime(2023, 1, kMonday + 7, 9, 0)},
        {"daily weekdays, Friday evening", daily({1, 2, 3, 4, 5}, 7, 30), LocalTime(2023, 1, 6, 20, 0), false,
         LocalTime(2023, 1, 9, 7, 30)},
        {"daily without days", daily({}, 9, 0), LocalTime(2023, 1, kMonday, 8, 0), false, std::nullopt},
        {"weekly Sunday, from Wednesday", MakeSchedule(SCHEDULE_WEEKLY, {1, 10, 0}), LocalTime(2023, 1, 4, 12, 0), false,
         LocalTime(2023, 1, 8, 10, 0)},
        {"weekly Sunday, Sunday later", MakeSchedule(SCHEDULE_WEEKLY, {1, 10, 0}), LocalTime(2023, 1, kSunday + 7, 11, 0),
         false, LocalTime(2023, 1, kSunday + 14, 10, 0)},
        {"weekly Sunday, Sunday earlier", MakeSchedule(SCHEDULE_WEEKLY, {1, 10, 0}), LocalTime(2023, 1, kSunday + 7, 9, 0),
         false, LocalTime(2023, 1, kSunday + 7, 10, 0)},
        {"weekly Saturday across a month", MakeSchedule(SCHEDULE_WEEKLY, {7, 23, 59}), LocalTime(2023, 1, 29, 0, 0), false,
         LocalTime(2023, 2, 4, 23, 59)},
        {"monthly 31 in February", MakeSchedule(SCHEDULE_MONTHLY, {0, 10, 31}), LocalTime(2023, 2, 1, 8, 0), false,
         LocalTime(2023, 2, 28, 10, 0)},
        {"monthly 31 in a leap February", MakeSchedule(SCHEDULE_MONTHLY, {0, 10, 31}), LocalTime(2024, 2, 1, 8, 0), false,
         LocalTime(2024, 2, 29, 10, 0)},
        {"monthly 31 in April", MakeSchedule(SCHEDULE_MONTHLY, {0, 10, 31}), LocalTime(2023, 4, 3, 8, 0), false,
         LocalTime(2023, 4, 30, 10, 0)},
        {"monthly 31, April's last day passed", MakeSchedule(SCHEDULE_MONTHLY, {0, 10, 31}), LocalTime(2023, 4, 30, 12, 0),
         false, LocalTime(2023, 5, 31, 10, 0)},
        {"monthly 28 is never moved", MakeSchedule(SCHEDULE_MONTHLY, {15, 6, 28}), LocalTime(2023, 2, 1, 8, 0), false,
         LocalTime(2023, 2, 28, 6, 15)},
        {"monthly, December to January", MakeSchedule(SCHEDULE_MONTHLY, {0, 22, 31}), LocalTime(2023, 12, 31, 23, 0), false,
         LocalTime(2024, 1, 31, 22, 0)},
        {"out of range", MakeSchedule(SCHEDULE_HOURLY, {60}), startup, true, std::nullopt},
    };
    for (const NextRunCase& c : cases) EXPECT_EQ(NextScheduledRun(c.schedule, c.now, c.programStart), c.expected) << c.name;
}

TEST(TamberScheduleTest, RecordIsStoredAsFortyLittleEndianBytes) {
    testsupport::TempHome home;
    const SCHEDULE weekly = MakeSchedule(SCHEDULE_WEEKLY, {3, 14, 45});
    ASSERT_EQ(WriteSchedule(weekly), 1);
    unsigned char bytes[64];
    std::uint32_t size = 0;
    ASSERT_EQ(GetRegValue(TamberKeyPath().c_str(), TAMBER_SCHEDULE, bytes, sizeof bytes, &size), 1);
    ASSERT_EQ(size, 40u);
    const unsigned char expected[40] = {4, 0, 0, 0, 3, 0, 0, 0, 14, 0, 0, 0, 45};
    EXPECT_EQ(std::memcmp(bytes, expected, 40), 0);
    EXPECT_EQ(ReadSchedule(), weekly);
}

TEST(TamberScheduleTest, UnreadableRecordMeansAtStartupWithoutDelay) {
    testsupport::TempHome home;
    const SCHEDULE atStartup = MakeSchedule(SCHEDULE_AT_STARTUP, {0});
    EXPECT_EQ(ReadSchedule(), atStartup);

    const unsigned char tooShort[8] = {2, 0, 0, 0, 30};
    SetRegValue(TamberKeyPath().c_str(), TAMBER_SCHEDULE, tooShort, sizeof tooShort);
    EXPECT_EQ(ReadSchedule(), atStartup);

    for (const SCHEDULE& bad : {MakeSchedule(6, {}), MakeSchedule(-1, {}), MakeSchedule(SCHEDULE_HOURLY, {60}), MakeSchedule(SCHEDULE_WEEKLY, {0, 1, 1}),
                                MakeSchedule(SCHEDULE_MONTHLY, {0, 24, 1}), MakeSchedule(SCHEDULE_MONTHLY, {0, 1, 32})}) {
        ASSERT_EQ(WriteSchedule(bad), 1);
        EXPECT_EQ(ReadSchedule(), atStartup) << bad.kind;
    }
}

TEST(TamberScheduleTest, NotificationFlagsAreEightBytesAndDefaultToBoth) {
    testsupport::TempHome home;
    NOTIFICATION flags = ReadNotification();
    EXPECT_EQ(flags.showDialog, 1u);
    EXPECT_EQ(flags.playSound, 1u);

    ASSERT_EQ(WriteNotification({0, 1}), 1);
    unsigned char bytes[16];
    std::uint32_t size = 0;
    ASSERT_EQ(GetRegValue(TamberKeyPath().c_str(), TAMBER_NOTIFICATION, bytes, sizeof bytes, &size), 1);
    ASSERT_EQ(size, 8u);
    const unsigned char expected[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    flags = ReadNotification();
    EXPECT_EQ(flags.showDialog, 0u);
    EXPECT_EQ(flags.playSound, 1u);

    SetRegValue(TamberKeyPath().c_str(), TAMBER_NOTIFICATION, std::uint32_t{0});
    EXPECT_EQ(ReadNotification().showDialog, 1u);
}

TEST(TamberScheduleFieldsTest, MinuteAndDayNumbersAreOneOrTwoDigitsInRange) {
    struct Case {
        const char* text;
        int low, high;
        std::optional<int> value;
    };
    const Case cases[] = {{"5", 0, 59, 5},  {"05", 0, 59, 5},         {"0", 0, 59, 0},
                          {"59", 0, 59, 59}, {"60", 0, 59, std::nullopt}, {"", 0, 59, std::nullopt},
                          {" 5", 0, 59, std::nullopt}, {"5 ", 0, 59, std::nullopt}, {"007", 0, 59, std::nullopt},
                          {"123", 1, 31, std::nullopt}, {"0", 1, 31, std::nullopt}, {"31", 1, 31, 31},
                          {"-1", 0, 59, std::nullopt}, {"+5", 0, 59, std::nullopt}};
    for (const Case& c : cases) {
        int value = -100;
        EXPECT_EQ(ParseFieldNumber(c.text, c.low, c.high, &value), c.value.has_value()) << '"' << c.text << '"';
        if (c.value) {
            EXPECT_EQ(value, *c.value) << c.text;
        }
    }
}

TEST(TamberScheduleFieldsTest, TimesOfDayInTheLocaleAndTheCommonForms) {
    EXPECT_EQ(FormatTimeOfDay(0, 0), "00:00");  // the C locale of the tests
    EXPECT_EQ(FormatTimeOfDay(13, 5), "13:05");
    struct Case {
        const char* text;
        int hour, minute;  // -1: refused
    };
    const Case cases[] = {{"00:00", 0, 0},   {"13:05", 13, 5}, {" 7:30 ", 7, 30},   {"01:00 PM", 13, 0},
                          {"12:00 AM", 0, 0}, {"23:59:10", 23, 59}, {"24:00", -1, 0}, {"25:00", -1, 0},
                          {"12:60", -1, 0},  {"", -1, 0},      {"noon", -1, 0},     {"10:00 tomorrow", -1, 0}};
    for (const Case& c : cases) {
        int hour = -5, minute = -5;
        EXPECT_EQ(ParseTimeOfDay(c.text, &hour, &minute), c.hour >= 0) << '"' << c.text << '"';
        if (c.hour >= 0) {
            EXPECT_EQ(hour, c.hour) << c.text;
            EXPECT_EQ(minute, c.minute) << c.text;
        }
    }
}

}  // namespace
