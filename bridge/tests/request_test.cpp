// Reading bridge requests: the simple and advanced forms, source and date
// restrictions, and the numbers a request carries.
#include <gtest/gtest.h>

#include "jquery.h"
#include "ksd_brlink.h"

namespace {

// One example: a raw request string, and the query and ranking text ReadRequest must produce from
// it.
struct RequestCase {
    const char* request;
    const char* query;
    const char* ranking;
};

class Requests : public ::testing::TestWithParam<RequestCase> {};

// Each case is read with a count of 10 and must return 0. Only query and ranking are compared
// here; first, count and countsOnly are checked by the other tests.
TEST_P(Requests, GiveQueryAndRanking) {
    SearchRequest request;
    ASSERT_EQ(ReadRequest(GetParam().request, 10, &request), 0u);
    EXPECT_EQ(request.query, GetParam().query);
    EXPECT_EQ(request.ranking, GetParam().ranking);
}

// Traced from the fourth case: "+lake" goes to both query and ranking, "-boat" only to the query
// as "!boat", and "swim" and the quoted phrase go only to the ranking. The field restriction
// "title:report" goes only to the query, and parts are joined with " & ".
INSTANTIATE_TEST_SUITE_P(
    Examples, Requests,
    ::testing::Values(
        RequestCase{"pg=q&q=+lake -boat", "lake & !boat", "lake"},
        RequestCase{"pg=q&q=swim&what=docs", "(swim) & ksda:xx0", "swim"},
        RequestCase{"&q=lake or sea&r=boat", "(lake or sea)", "boat"},
        RequestCase{"pg=q&q=+lake -boat swim \"blue water\" title:report", "lake & !boat & title:report",
                    "lake swim \"blue water\""},
        // white space, then "?", are dropped before the form is told
        RequestCase{" \t?pg=q&q=+a", "a", "a"},
        RequestCase{"?&q=  x | y&r=+z -w", "(x | y)", "z"},
        RequestCase{"&q=   &r=z", "", "z"},
        // sources
        RequestCase{"pg=q&q=+a&what=mail",
                    "a & (ksda:xx2 OR ksda:xx1 OR ksda:xx3 OR ksda:xx6 OR ksda:xx5 OR ksda:xx4)", "a"},
        RequestCase{"pg=q&q=a \"b c\"&what=cache", "(a OR \"b c\") & ksda:xx7", "a \"b c\""},
        RequestCase{"pg=q&q=-a&what=docs", "!a & ksda:xx0", ""},
        RequestCase{"pg=q&what=docs", "ksda:xx0", ""},
        RequestCase{"pg=q&q=a&what=web", "", "a"},
        // a value ends at the earliest later key, whichever it is
        RequestCase{"pg=q&what=docs&q=x&lang=EN&debug=1&dp=2", "(x) & ksda:xx0", "x"},
        RequestCase{"pg=q&q=a&r=b", "", "a"},
        // only the bridge's own fields restrict
        RequestCase{"pg=q&q=from:bob reportText:x Title:y", "from:bob", "\"reportText x\" \"Title y\""}));

TEST(RequestDates, RangeIsAppendedInDayMonthYear) {
    SearchRequest request;
    ASSERT_EQ(ReadRequest("pg=q&q=+a&d0=1997-10-15", 10, &request), 0u);
    EXPECT_EQ(request.query, "a & [15/10/1997-]");
    // The same request object is reused, and the query holds only the second request's range, so
    // each read replaces the fields rather than appending. The unsigned "a" reaches only the
    // ranking.
    ASSERT_EQ(ReadRequest("pg=q&q=a&d1=2001-02-03", 10, &request), 0u);
    EXPECT_EQ(request.query, "[-03/02/2001]");
    EXPECT_EQ(request.ranking, "a");
    ASSERT_EQ(ReadRequest("pg=q&q=a&what=docs&d0=1999-12-31&d1=2001-02-03", 10, &request), 0u);
    EXPECT_EQ(request.query, "(a) & ksda:xx0 & [31/12/1999-03/02/2001]");
}

// The code names which date failed: a bad d0 gives BRLINK_E_DATE0, and a good d0 with a bad d1
// gives BRLINK_E_DATE1.
TEST(RequestDates, UnreadableDatesEndTheRequest) {
    SearchRequest request;
    EXPECT_EQ(ReadRequest("pg=q&q=a&d0=tomorrow", 10, &request), BRLINK_E_DATE0);
    EXPECT_EQ(ReadRequest("pg=q&q=a&d0=1997-10-15&d1=32/13/x", 10, &request), BRLINK_E_DATE1);
}

// count is what the caller passes, and wanted is the count the request ends with. Traced: stq=250
// gives first 200, and a negative, empty or non-numeric stq gives 0. Counts of -1 and 201 become
// 200, while 0 and 7 are kept.
TEST(RequestNumbers, FirstResultAndCountAreClamped) {
    struct Case {
        const char* request;
        int count;
        int first;
        int wanted;
    };
    for (const Case& c : {Case{"pg=q&q=a&stq=250", 10, 200, 10}, Case{"pg=q&q=a&stq=199", 0, 199, 0},
                          Case{"pg=q&q=a&stq=-5", -1, 0, 200}, Case{"pg=q&q=a&stq=", 201, 0, 200},
                          Case{"pg=q&q=a&stq=x", 200, 0, 200}, Case{"pg=q&q=a", 7, 0, 7}}) {
        SearchRequest request;
        ASSERT_EQ(ReadRequest(c.request, c.count, &request), 0u) << c.request;
        EXPECT_EQ(request.first, c.first) << c.request;
        EXPECT_EQ(request.count, c.wanted) << c.request;
    }
}

// "nn" leaves countsOnly false, so fmt is compared whole rather than by prefix. The reused request
// shows that the flag is reset on each read.
TEST(RequestFormat, CountsOnlyOnlyForN) {
    SearchRequest request;
    ASSERT_EQ(ReadRequest("pg=q&q=a&fmt=n", 10, &request), 0u);
    EXPECT_TRUE(request.countsOnly);
    ASSERT_EQ(ReadRequest("pg=q&q=a&fmt=nn", 10, &request), 0u);
    EXPECT_FALSE(request.countsOnly);
}

}  // namespace
