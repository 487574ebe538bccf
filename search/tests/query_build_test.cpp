// The query pages' building rules: word joining, the Intermediate page's
// expression, dates, and the queries of the three pages.
#include <gtest/gtest.h>

#include "query_build.h"
#include "temp_home.h"

namespace {

const GuiTexts kTexts("EN");

class QueryBuildTest : public ::testing::Test {
protected:
    QueryBuildTest() {
        for (const char* field : {"title", "author", "subject", "location"}) parser_.AddField(field, -1);
    }
    testsupport::TempHome home_;
    CParseQuery parser_;
};

struct ExpressionCase {
    const char* words;
    bool joinWithAnd;
    std::vector<std::string> conditions;
    const char* expected;
};

TEST(IntermediateExpression, JoinsWordsAndAppendsConditions) {
    const ExpressionCase cases[] = {
        {R"(a "b c" d)", true, {}, R"((a AND "b c" AND d))"},
        {R"(a "b c" d)", false, {}, R"((a OR "b c" OR d))"},
        {R"(a"b c")", true, {}, R"((a AND "b c"))"},
        {"  x   y  ", true, {}, "(x AND y)"},
        {"single", false, {}, "(single)"},
        {"", true, {"title:report"}, "(*) AND title:report"},
        {"   ", true, {"title:report", "author:smith"}, "(*) AND title:report AND author:smith"},
        {"tide", false, {"location:harbour"}, "(tide) AND location:harbour"},
    };
    for (const ExpressionCase& c : cases) {
        IntermediateFields fields;
        fields.words = c.words;
        fields.joinWithAnd = c.joinWithAnd;
        fields.conditions = c.conditions;
        EXPECT_EQ(IntermediateExpression(kTexts, fields), c.expected) << c.words;
    }
}

TEST(KeywordCondition, IsNameColonValue) { EXPECT_EQ(KeywordCondition(kTexts, "author", "Berg"), "author:Berg"); }

TEST_F(QueryBuildTest, SimplePageUsesTheSimpleForm) {
    SearchQuery query;
    ASSERT_EQ(BuildSimpleQuery(parser_, "+apple -banana cherry", AGENT_TYPE_ALL, &query), 0u);
    EXPECT_EQ(query.selection, "apple & !banana");
    EXPECT_EQ(query.ranking, "apple cherry");
    ASSERT_EQ(BuildSimpleQuery(parser_, "apple banana", 5, &query), 0u);
    EXPECT_EQ(query.selection, "((apple & banana)) & ksda:xx5");
    EXPECT_EQ(query.ranking, "apple banana");
}

TEST_F(QueryBuildTest, IntermediatePageWithoutWordsSearchesEverythingWithItsConditions) {
    IntermediateFields fields;
    fields.conditions = {"title:report"};
    SearchQuery query;
    ASSERT_EQ(BuildIntermediateQuery(parser_, kTexts, fields, AGENT_TYPE_ALL, &query), 0u);
    EXPECT_EQ(query.selection, "(*) AND title:report");
}

TEST_F(QueryBuildTest, IntermediatePageAddsTheDateRange) {
    IntermediateFields fields;
    fields.words = "tide table";
    fields.joinWithAnd = false;
    fields.startDate = "1997-10-15";
    SearchQuery query;
    ASSERT_EQ(BuildIntermediateQuery(parser_, kTexts, fields, AGENT_TYPE_ALL, &query), 0u);
    EXPECT_EQ(query.selection, "((tide OR table)) & [15/10/1997-]");
}

TEST_F(QueryBuildTest, AdvancedPageTakesExpressionRankingAndDates) {
    SearchQuery query;
    ASSERT_EQ(BuildAdvancedQuery(parser_, "apple", "", "1997-10-15", "", AGENT_TYPE_ALL, &query), 0u);
    EXPECT_EQ(query.selection, "(apple) & [15/10/1997-]");
    ASSERT_EQ(BuildAdvancedQuery(parser_, "apple", "pear plum", "1997-10-15", "", 0x1F, &query), 0u);
    EXPECT_EQ(query.selection, "((apple) & ksda:xx1f) & [15/10/1997-]");
    EXPECT_EQ(query.ranking, "pear plum");
    ASSERT_EQ(BuildAdvancedQuery(parser_, "(apple | banana) & !cherry", "", "", "1998-01-02", AGENT_TYPE_ALL, &query),
              0u);
    EXPECT_EQ(query.selection, "((apple | banana) & !cherry) & [-02/01/1998]");
}

TEST(Dates, CheckFindsTheBoxThatHoldsNoDate) {
    const struct {
        const char* start;
        const char* end;
        DateCheck expected;
    } cases[] = {
        {"", "", DateCheck::valid},
        {"1997-02-28", "1997-03-01", DateCheck::valid},
        {"yesterday", "", DateCheck::badStart},
        {"", "1997-02-30", DateCheck::badEnd},
        {"1997-13-01", "nonsense", DateCheck::badStart},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckDates(c.start, c.end), c.expected) << c.start << " " << c.end;
}

TEST(Dates, ReformatGivesTheTranslatorAFormEveryLocaleReads) {
    EXPECT_EQ(ReformatDate(""), "");
    EXPECT_EQ(ReformatDate("1996-5-23"), "1996-05-23");
    // The sample date is the user's own short format, which reads back.
    EXPECT_EQ(ReformatDate(SampleDate()), "1996-05-23");
    std::string date = ReformatDate("2001-12-31");
    ASSERT_TRUE(CParseQuery::CheckDate(date));
    EXPECT_EQ(date, "31/12/2001");
}

}  // namespace
