#include "platform/locale_time.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

std::tm date(int year, int month, int day) {
    std::tm value{};
    value.tm_year = year - 1900;
    value.tm_mon = month - 1;
    value.tm_mday = day;
    value.tm_hour = 11;
    value.tm_min = 7;
    value.tm_sec = 33;
    value.tm_isdst = -1;
    return value;
}

}  // namespace

TEST(LocaleTime, ShortDateRoundTripsThroughParse) {
    for (std::tm value : {date(1997, 10, 15), date(2024, 2, 29), date(2038, 12, 31)}) {
        std::string text = format_short_date(value);
        ASSERT_FALSE(text.empty());
        std::tm parsed{};
        ASSERT_TRUE(parse_date(text, &parsed)) << text;
        EXPECT_EQ(parsed.tm_year, value.tm_year) << text;
        EXPECT_EQ(parsed.tm_mon, value.tm_mon) << text;
        EXPECT_EQ(parsed.tm_mday, value.tm_mday) << text;
        EXPECT_EQ(parsed.tm_hour, 0);
        EXPECT_EQ(parsed.tm_isdst, -1);
    }
    std::string time = format_time(date(1997, 10, 15));
    EXPECT_NE(time.find("11"), std::string::npos);
    EXPECT_NE(time.find("07"), std::string::npos);
}

TEST(LocaleTime, IsoDatesAndRejectedInput) {
    struct Case {
        const char* text;
        bool ok;
        int year, month, day;
    } cases[] = {
        {"1997-10-15", true, 1997, 10, 15}, {" 2000-2-29 ", true, 2000, 2, 29}, {"1900-02-29", false, 0, 0, 0},
        {"2023-02-29", false, 0, 0, 0},     {"2023-13-01", false, 0, 0, 0},     {"2023-04-31", false, 0, 0, 0},
        {"2023-00-10", false, 0, 0, 0},     {"97-10-15", false, 0, 0, 0},       {"1997-10-15x", false, 0, 0, 0},
        {"", false, 0, 0, 0},               {"yesterday", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::tm parsed{};
        EXPECT_EQ(parse_date(c.text, &parsed), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(parsed.tm_year + 1900, c.year);
        EXPECT_EQ(parsed.tm_mon + 1, c.month);
        EXPECT_EQ(parsed.tm_mday, c.day);
    }
}

TEST(LocaleTime, TimePatternHasNoCompositeConversionsAndRoundTrips) {
    const std::string pattern = time_pattern();
    for (const char* composite : {"%T", "%R", "%r", "%X"}) EXPECT_EQ(pattern.find(composite), std::string::npos) << pattern;
    const std::string text = format_with_pattern(pattern, date(1997, 10, 15));
    std::tm parsed{};
    ASSERT_TRUE(parse_with_pattern(text, pattern, &parsed)) << text;
    EXPECT_EQ(parsed.tm_hour, 11);
    EXPECT_EQ(parsed.tm_min, 7);
    EXPECT_EQ(parsed.tm_sec, 33);
}

TEST(LocaleTime, PatternParseWantsTheWholeText) {
    std::tm parsed{};
    EXPECT_TRUE(parse_with_pattern("09:41", "%H:%M", &parsed));
    EXPECT_FALSE(parse_with_pattern("09:41 later", "%H:%M", &parsed));
    EXPECT_FALSE(parse_with_pattern("9 o'clock", "%H:%M", &parsed));
}
