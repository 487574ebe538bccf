#include "status_format.h"

#include <gtest/gtest.h>

#include "command_line.h"
#include "platform/locale_time.h"
#include "schedule_samples.h"

namespace {

using tamber_test::LocalTime;

const TamberTexts kTexts("EN");

TEST(TamberStatusFormatTest, RunTimesReadBackAsTheLocalTimesTheyWereMadeOf) {
    for (const std::time_t time : {LocalTime(1997, 10, 15, 11, 7, 33), LocalTime(2024, 2, 29, 23, 59, 59),
                                   LocalTime(2023, 1, 1, 0, 0, 0), LocalTime(1970, 1, 1, 12, 0, 1)}) {
        std::tm expected{};
        localtime_r(&time, &expected);
        std::tm read{};
        ASSERT_TRUE(RunTimeToLocal(RunTimeFromTime(time), &read));
        EXPECT_EQ(read.tm_year, expected.tm_year);
        EXPECT_EQ(read.tm_mon, expected.tm_mon);
        EXPECT_EQ(read.tm_mday, expected.tm_mday);
        EXPECT_EQ(read.tm_hour, expected.tm_hour);
        EXPECT_EQ(read.tm_min, expected.tm_min);
        EXPECT_EQ(read.tm_sec, expected.tm_sec);
        EXPECT_EQ(read.tm_wday, expected.tm_wday);
    }
}

TEST(TamberStatusFormatTest, OleDatesOutsideTheCalendarOrNotValidAreNoTime) {
    struct Case {
        RunTime time;
        bool valid;
    };
    const Case cases[] = {{{0.0, RUN_TIME_VALID}, true},          {{-1.25, RUN_TIME_VALID}, true},
                          {{2958465.5, RUN_TIME_VALID}, true},    {{2958466.0, RUN_TIME_VALID}, false},
                          {{-657435.0, RUN_TIME_VALID}, false},   {{1e300, RUN_TIME_VALID}, false},
                          {{36526.5, RUN_TIME_INVALID}, false},   {{36526.5, RUN_TIME_NULL}, false}};
    for (const Case& c : cases) {
        std::tm read{};
        EXPECT_EQ(RunTimeToLocal(c.time, &read), c.valid) << c.time.oleDate;
    }
    std::tm read{};
    ASSERT_TRUE(RunTimeToLocal({-1.25, RUN_TIME_VALID}, &read));  // 29 December 1899, 06:00
    EXPECT_EQ(read.tm_year, -1);
    EXPECT_EQ(read.tm_mon, 11);
    EXPECT_EQ(read.tm_mday, 29);
    EXPECT_EQ(read.tm_hour, 6);
    EXPECT_EQ(FormatRunTime({36526.5, RUN_TIME_INVALID}), "");
}

TEST(TamberStatusFormatTest, CountsDurationsAndTexts) {
    EXPECT_EQ(FormatCount(0), "");
    EXPECT_EQ(FormatCount(4294967295u), "4294967295");
    EXPECT_EQ(FormatDuration(0), "00:00:00");
    EXPECT_EQ(FormatDuration(3 * 3600 + 25 * 60 + 7), "03:25:07");
    EXPECT_EQ(FormatDuration(26 * 3600 + 1), "26:00:01");
    EXPECT_EQ(RunDuration(RunTimeFromTime(LocalTime(2023, 3, 1, 23, 0)), RunTimeFromTime(LocalTime(2023, 3, 2, 1, 30, 5))),
              2 * 3600 + 30 * 60 + 5);
    EXPECT_EQ(RunDuration({0, RUN_TIME_INVALID}, RunTimeFromTime(LocalTime(2023, 3, 2, 1, 30))), 0);

    EXPECT_EQ(FormatText("About %s", "Orvane"), "About Orvane");
    EXPECT_EQ(FormatText("100%% %s %s", "a"), "100% a %s");
    EXPECT_EQ(FormatText("%d minutes after startup.", 5), "5 minutes after startup.");
    EXPECT_EQ(FormatText("%n%s%x", "a"), "%na%x");
}

TEST(TamberStatusFormatTest, ScheduledRunFieldForEachKind) {
    SCHEDULE schedule;
    schedule.kind = SCHEDULE_NEVER;
    EXPECT_EQ(ScheduledRunText(kTexts, schedule, std::nullopt), "Never.");
    schedule.kind = SCHEDULE_AT_STARTUP;
    schedule.p[0] = 5;
    EXPECT_EQ(ScheduledRunText(kTexts, schedule, 12345), "5 minutes after startup.");
    schedule = SCHEDULE{};
    schedule.kind = SCHEDULE_DAILY;
    EXPECT_EQ(ScheduledRunText(kTexts, schedule, std::nullopt), "Invalid DateTime");
    const std::time_t next = LocalTime(2023, 1, 2, 9, 0);
    std::tm tm{};
    localtime_r(&next, &tm);
    EXPECT_EQ(ScheduledRunText(kTexts, schedule, next), plat::format_short_date(tm) + " " + plat::format_time(tm));
}

TEST(TamberStatusFormatTest, TrayTipNamesTheLastIndexWithinSixtyFourCharacters) {
    EXPECT_EQ(TrayTipText(kTexts, {0, RUN_TIME_INVALID}), "Last index: ");
    const std::time_t finish = LocalTime(2023, 1, 2, 9, 0);
    EXPECT_EQ(TrayTipText(kTexts, RunTimeFromTime(finish)), "Last index: " + FormatDateTime(finish));
    EXPECT_LE(TrayTipText(kTexts, RunTimeFromTime(finish)).size(), 64u);
}

TEST(TamberStatusFormatTest, CurrentItemLosesItsMiddleUntilItFits) {
    const auto within = [](std::size_t width) { return [width](const std::string& text) { return text.size() <= width; }; };
    EXPECT_EQ(ShortenMiddle("/home/user/short.txt", " ... ", within(40)), "/home/user/short.txt");
    // 20 characters, middle at 10: cut 1 gives 9 + 5 + 9 = 23, cut 2 gives 21, cut 3 gives 19.
    EXPECT_EQ(ShortenMiddle("abcdefghijKLMNOPQRST", " ... ", within(19)), "abcdefg ... NOPQRST");
    EXPECT_EQ(ShortenMiddle("abcdefghijklMNOPQRSTUVWX", " ... ", within(23)), "abcdefghi ... PQRSTUVWX");
    // Nothing fits: what is left at the end.
    EXPECT_EQ(ShortenMiddle("abcdef", " ... ", within(2)), " ... ");
}

TEST(TamberCommandLineTest, WholeLineComparedCaseSensitively) {
    struct Case {
        std::vector<std::string> arguments;
        StartSwitch expected;
    };
    const Case cases[] = {{{}, StartSwitch::none},
                          {{"-startup"}, StartSwitch::startup},
                          {{"-setup"}, StartSwitch::setup},
                          {{"-safull"}, StartSwitch::safull},
                          {{"-sainc"}, StartSwitch::sainc},
                          {{"-SAFULL"}, StartSwitch::unknown},
                          {{"-safull", "-startup"}, StartSwitch::unknown},
                          {{"-safull "}, StartSwitch::unknown},
                          {{"safull"}, StartSwitch::unknown},
                          {{"--help"}, StartSwitch::unknown},
                          {{""}, StartSwitch::none}};
    for (const Case& c : cases) EXPECT_EQ(ParseStartSwitch(c.arguments), c.expected) << c.arguments.size();
    EXPECT_TRUE(StartsRun(StartSwitch::setup));
    EXPECT_FALSE(StartsRun(StartSwitch::startup));
    EXPECT_TRUE(EndsAfterRun(StartSwitch::sainc));
    EXPECT_FALSE(EndsAfterRun(StartSwitch::setup));
}

}  // namespace
