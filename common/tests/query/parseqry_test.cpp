// Query translation: the simple and advanced forms, source and date
// restrictions, and the fields the loaded agents report.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "agent_fixture.h"
#include "ksd_parseqry.h"
#include "temp_home.h"

namespace {

CParseQuery MakeTranslator() {
    CParseQuery translator;
    for (const char* name : {"title", "author", "subject", "location"}) translator.AddField(name, -1);
    return translator;
}

struct SimpleCase {
    const char* input;
    const char* selection;
    const char* ranking;
};

class SimpleForm : public ::testing::TestWithParam<SimpleCase> {};

TEST_P(SimpleForm, TranslatesToSelectionAndRanking) {
    CParseQuery translator = MakeTranslator();
    std::string selection = "stale";
    std::string ranking = "stale";
    EXPECT_EQ(translator.ParseSimple(GetParam().input, &selection, &ranking, AGENT_TYPE_ALL), 0u);
    EXPECT_EQ(selection, GetParam().selection);
    EXPECT_EQ(ranking, GetParam().ranking);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SimpleForm,
    ::testing::Values(SimpleCase{"apple", "", "apple"},
                      SimpleCase{"+apple -banana cherry", "apple & !banana", "apple cherry"},
                      SimpleCase{"-apple", "!apple", ""},
                      SimpleCase{"apple \"big red\" +cherry -\"x y\"", "cherry & !\"x y\"",
                                 "apple \"big red\" cherry"},
                      SimpleCase{"title:foo bar", "title:foo", "bar"},
                      SimpleCase{"+title:\"a b\" -author:smith", "title:\"a b\" & !author:smith", ""},
                      SimpleCase{"TITLE:foo", "", "\"TITLE foo\""},
                      SimpleCase{"foo:bar", "", "\"foo bar\""},
                      SimpleCase{"title : foo", "", "title foo"},
                      SimpleCase{"title:foo:bar", "title:\"foo bar\"", ""},
                      SimpleCase{"title:", "", "title"},
                      SimpleCase{"e-mail 3.14", "", "\"e mail\" \"3 14\""},
                      SimpleCase{"x++ $100 comp*", "", "x 100 comp*"},
                      SimpleCase{"\"big red", "", "\"big red\""},
                      SimpleCase{"+-apple", "apple", "apple"},
                      SimpleCase{"  ,.; -- ++ \"\" ?! ", "", ""},
                      SimpleCase{"", "", ""},
                      // the bridge's own example
                      SimpleCase{"+lake -boat swim \"blue water\" title:report", "lake & !boat & title:report",
                                 "lake swim \"blue water\""},
                      // white space after a sign and inside quotes; a field value after blanks
                      SimpleCase{"+ apple - \"  big   red \"", "apple & !\"big red\"", "apple"},
                      SimpleCase{"title:  \"x\"", "title:\"x\"", ""},
                      // 8-bit letters are word characters of code page 1252
                      SimpleCase{"caf\xe9 +na\xefve", "na\xefve", "caf\xe9 na\xefve"}));

struct ExpressionCase {
    const char* input;
    const char* selection;
};

class AdvancedForm : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(AdvancedForm, ExpressionKeepsOperatorsAndQuotesPhrases) {
    CParseQuery translator = MakeTranslator();
    std::string selection;
    std::string ranking;
    EXPECT_EQ(translator.ParseComplex(GetParam().input, "", &selection, &ranking, "", "", AGENT_TYPE_ALL), 0u);
    EXPECT_EQ(selection, GetParam().selection);
    EXPECT_EQ(ranking, "");
}

INSTANTIATE_TEST_SUITE_P(Examples, AdvancedForm,
                         ::testing::Values(ExpressionCase{"(apple | banana) & !cherry", "(apple | banana) & !cherry"},
                                           ExpressionCase{"a , b", "a b"},
                                           ExpressionCase{"e-mail | x", "\"e mail\" | x"},
                                           ExpressionCase{"apple [1/1/97-2/2/97]", "apple \"1 1 97 2 2 97\""},
                                           ExpressionCase{"apple and not pear", "apple and not pear"},
                                           ExpressionCase{"title:(a | b) -x", "title:(a | b) x"},
                                           ExpressionCase{"author:\"jo smith\" near +y", "author:\"jo smith\" near y"}));

TEST(SourceRestriction, SimpleFormWithOnlyRankingWordsBecomesAConjunction) {
    CParseQuery translator = MakeTranslator();
    std::string selection;
    std::string ranking;
    ASSERT_EQ(translator.ParseSimple("apple banana", &selection, &ranking, 5), 0u);
    EXPECT_EQ(selection, "((apple & banana)) & ksda:xx5");
    EXPECT_EQ(ranking, "apple banana");
}

TEST(SourceRestriction, AllSourcesAndFailedAgentsRestrictNothing) {
    CParseQuery translator = MakeTranslator();
    for (std::uint32_t type : {AGENT_TYPE_ALL, AGENT_FIRST_FAILED_TYPE, AGENT_FIRST_FAILED_TYPE + 7}) {
        std::string selection;
        std::string ranking;
        ASSERT_EQ(translator.ParseSimple("apple banana", &selection, &ranking, type), 0u);
        EXPECT_EQ(selection, "") << type;
        EXPECT_EQ(ranking, "apple banana") << type;
    }
}

TEST(SourceRestriction, RequiredTermsAndPhrasesAndHexType) {
    CParseQuery translator = MakeTranslator();
    std::string selection;
    std::string ranking;
    ASSERT_EQ(translator.ParseSimple("+apple", &selection, &ranking, 0x1F), 0u);
    EXPECT_EQ(selection, "(apple) & ksda:xx1f");
    ASSERT_EQ(translator.ParseSimple("\"big red\" fox", &selection, &ranking, 0), 0u);
    EXPECT_EQ(selection, "((\"big red\" & fox)) & ksda:xx0");
    ASSERT_EQ(translator.ParseSimple("  ", &selection, &ranking, 2), 0u);
    EXPECT_EQ(selection, "ksda:xx2");
    EXPECT_EQ(ranking, "");
}

class Dates : public ::testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_TIME, "C"); }
};

TEST_F(Dates, FromDateGivesAnOpenRange) {
    CParseQuery translator = MakeTranslator();
    std::string selection;
    std::string ranking;
    ASSERT_EQ(translator.ParseComplex("apple", "", &selection, &ranking, "1997-10-15", "", AGENT_TYPE_ALL), 0u);
    EXPECT_EQ(selection, "(apple) & [15/10/1997-]");
    ASSERT_EQ(translator.ParseComplex("apple", "", &selection, &ranking, "1997-10-15", "", 0x1F), 0u);
    EXPECT_EQ(selection, "((apple) & ksda:xx1f) & [15/10/1997-]");
}

TEST_F(Dates, RangeWithRankingWordsOnly) {
    CParseQuery translator = MakeTranslator();
    std::string selection;
    std::string ranking;
    ASSERT_EQ(translator.ParseComplex("", "sea +boat", &selection, &ranking, "", "2001-02-03", AGENT_TYPE_ALL), 0u);
    EXPECT_EQ(selection, "[-03/02/2001]");
    EXPECT_EQ(ranking, "sea boat");
    ASSERT_EQ(translator.ParseComplex("", "sea", &selection, &ranking, "1999-12-31", "2001-02-03", 3), 0u);
    EXPECT_EQ(selection, "(((sea)) & ksda:xx3) & [31/12/1999-03/02/2001]");
}

TEST_F(Dates, InvalidDatesAreReportedAndKeepTheRankingText) {
    CParseQuery translator = MakeTranslator();
    std::string selection;
    std::string ranking;
    EXPECT_EQ(translator.ParseComplex("apple", "pear", &selection, &ranking, "not a date", "", AGENT_TYPE_ALL),
              KSD_E_DATEFROM);
    EXPECT_EQ(ranking, "pear");
    EXPECT_EQ(translator.ParseComplex("apple", "pear", &selection, &ranking, "1997-10-15", "32/13/x", 5),
              KSD_E_DATETO);
    EXPECT_EQ(ranking, "pear");
}

TEST(JoinQueryTerms, TermsArePhrasesOrRunsOfNonBlanks) {
    EXPECT_EQ(JoinQueryTerms("a \"b c\" d", "(", " & ", ")"), "(a & \"b c\" & d)");
    EXPECT_EQ(JoinQueryTerms("a\"b c\"", "(", " OR ", ")"), "(a OR \"b c\")");
    EXPECT_EQ(JoinQueryTerms("  one  ", "(", " & ", ")"), "(one)");
    EXPECT_EQ(JoinQueryTerms("\"open", "(", " & ", ")"), "(\"open)");
    EXPECT_EQ(JoinQueryTerms("   ", "(", " & ", ")"), "   ");
    EXPECT_EQ(JoinQueryTerms("", "(", " & ", ")"), "");
}

TEST(Fields, KnownFieldsAreTheLoadedAgentsAttributeNames) {
    testsupport::TempHome home;
    testsupport::register_agent("Test", 4, testsupport::test_agent_path());
    testsupport::register_agent("Again", 5, testsupport::test_agent_path());
    testsupport::register_agent("Off", 6, "no_such_agent", 0);
    testsupport::register_agent("Bare", 7, testsupport::bare_agent_path());  // no getAttributeNames
    CAgent agents;
    agents.Load();
    CParseQuery translator(&agents);
    EXPECT_EQ(translator.Create(nullptr), 0);

    // The agent reports "Title", "colour" and "location": lower-cased.
    std::string selection;
    std::string ranking;
    ASSERT_EQ(translator.ParseSimple("colour:red title:x Title:y -location:z author:w", &selection, &ranking,
                                     AGENT_TYPE_ALL),
              0u);
    EXPECT_EQ(selection, "colour:red & title:x & !location:z");
    EXPECT_EQ(ranking, "\"Title y\" \"author w\"");
}

TEST(FieldList, FirstMatchByExactName) {
    CFieldList fields;
    fields.AddField("title", 3);
    fields.AddField("title", 4);
    EXPECT_EQ(fields.Find("title"), 3);
    EXPECT_EQ(fields.Find("Title"), 0);
    EXPECT_EQ(fields.Find("tit"), 0);
}

}  // namespace
