#include "run_statistics.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ksd_cmn.h"
#include "tamber_settings.h"
#include "temp_home.h"

namespace {

std::time_t local_time(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(RunStatisticsTest, RunTimesCountLocalDaysSince30December1899) {
    struct Case {
        std::time_t time;
        double days;
    };
    for (const Case& c : {Case{local_time(1970, 1, 1, 0, 0), 25569.0}, Case{local_time(2000, 1, 1, 12, 0), 36526.5},
                          Case{local_time(1997, 10, 15, 18, 0), 35718.75}}) {
        const RunTime time = RunTimeFromTime(c.time);
        EXPECT_DOUBLE_EQ(time.oleDate, c.days);
        EXPECT_EQ(time.status, RUN_TIME_VALID);
    }
}

TEST(RunStatisticsTest, StoredValuesHaveTheirLayoutAndReadBack) {
    testsupport::TempHome home;
    EXPECT_EQ(ReadRunStatistics().start.status, RUN_TIME_INVALID);

    const RunStatistics written{RunTimeFromTime(local_time(2000, 1, 1, 12, 0)), {35718.75, RUN_TIME_NULL}, 1234, 56};
    ASSERT_EQ(WriteRunStatistics(written), 1);

    unsigned char bytes[16];
    std::uint32_t size = 0;
    ASSERT_EQ(GetRegValue(TamberKeyPath().c_str(), "ExistingFinish", bytes, sizeof bytes, &size), 1);
    ASSERT_EQ(size, 12u);
    double days;
    std::memcpy(&days, bytes, 8);
    EXPECT_EQ(days, 35718.75);
    EXPECT_EQ(bytes[8], RUN_TIME_NULL);

    const RunStatistics read = ReadRunStatistics();
    EXPECT_EQ(read.start.oleDate, 36526.5);
    EXPECT_EQ(read.finish.status, RUN_TIME_NULL);
    EXPECT_EQ(read.words, 1234u);
    EXPECT_EQ(read.objects, 56u);
}

}  // namespace
