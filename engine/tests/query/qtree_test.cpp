// The query language: scanning modes, grammar and binding, tree building,
// dates, wildcard expansion, limits and every error text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "QTREE.h"
#include "test_readers.h"

namespace {

using querytest::vocabulary_reader;

CTYPE8_VECTORS chars() {
    CTYPE8_VECTORS v{};
    EXPECT_EQ(GetCtype8Pointers(&v), 1);
    return v;
}

const std::map<std::string, std::uint32_t> kVocabulary = {
    {"ABCD", 5}, {"ABCX", 2},        {"Abcq", 9},       {"abc", 1},        {"abc1d", 6}, {"abcd", 10},
    {"abcxxxxxd", 3}, {"abcxxxxxxd", 4}, {"abd", 7},         {"zzz", 1},
};

std::string date_text(std::int32_t value) {
    if (value == 0) return "@0";
    if (value == 0x7FFFFFFF) return "@max";
    std::time_t t = value;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "@%Y-%m-%d", &tm);
    if (tm.tm_hour != 12) return std::string(buf) + "?" + std::to_string(tm.tm_hour);
    return buf;
}

std::string print(const qtree_node* n) {
    const char* names[] = {"", "*", "_", "", "range", "phrase", "not", "and", "or", "near", "before", "field", "root"};
    std::string s;
    switch (n->kind) {
    case QT_WORD: return n->text.empty() ? "{}" : n->text;
    case QT_ALL:
    case QT_GAP: return names[n->kind];
    case QT_DATE: return date_text(n->date);
    default: break;
    }
    s = std::string("(") + names[n->kind];
    if (n->filter) s += "!";
    if (n->kind == QT_NEAR || n->kind == QT_BEFORE) s += "/" + std::to_string(n->window);
    if (n->kind == QT_FIELD) s += ":" + n->text;
    for (const qtree_node* c = n->child; c; c = c->next) {
        EXPECT_EQ(c->parent, n);
        s += " " + print(c);
    }
    return s + ")";
}

struct parsed {
    std::string tree;  // the root's child, or the error text
    std::int32_t limit = 0;
};

class QtreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
    }

    parsed parse(const std::string& query, std::uint32_t error_size = 200) {
        std::vector<char> error(error_size + 1, 'x');
        parsed out;
        out.limit = -99;
        qtree_ptr tree = qtree_parse(opener_, chars_, query.c_str(), error_size ? error.data() : nullptr,
                                     error_size, &out.limit);
        if (!tree) {
            EXPECT_EQ(out.limit, 0);
            out.tree = error_size ? error.data() : "";
            return out;
        }
        EXPECT_EQ(error[0], 0);
        EXPECT_EQ(tree->root->kind, QT_ROOT);
        EXPECT_EQ(tree->root->filter, 1);
        EXPECT_EQ(tree->root->child, tree->root->last);
        out.tree = print(tree->root->child);
        return out;
    }

    std::set<std::string> expansion(const std::string& query) {
        qtree_ptr tree = qtree_parse(opener_, chars_, query.c_str(), nullptr, 0, nullptr);
        std::set<std::string> words;
        if (!tree) return {"<error>"};
        const qtree_node* n = tree->root->child;
        if (n->kind == QT_WORD) {
            if (!n->text.empty()) words.insert(n->text);
        } else {
            EXPECT_EQ(n->kind, QT_OR);
            for (const qtree_node* c = n->child; c; c = c->next) words.insert(c->text);
        }
        return words;
    }

    CTYPE8_VECTORS chars_ = chars();
    std::map<std::string, std::uint32_t> vocabulary_ = kVocabulary;
    qtree_wordlist_opener opener_ = [this](const char* prefix) {
        return std::make_unique<vocabulary_reader>(vocabulary_, prefix);
    };
};

struct tree_case {
    const char* query;
    const char* tree;
};

const std::string kSyntax = "Syntax error(bad query)";

const tree_case kTrees[] = {
    // Phrases from juxtaposition and separators.
    {"a", "a"},
    {"a b", "(phrase a b)"},
    {"a-b", "(phrase a _ b)"},
    {"a'b", "(phrase a _ b)"},
    {"a.b", "(phrase a _ b)"},
    {"a/b", "(phrase a _ b)"},
    {"a - ' b", "(phrase a _ b)"},
    {"a.", "(phrase a _)"},
    {".a", "(phrase _ a)"},
    {"\"a b\"", "(phrase a b)"},
    {"\"a and b\"", "(phrase a and b)"},
    {"\"a (b|c) ~d\"", "(phrase a _ b _ c _ d)"},
    {"\"a b", "(phrase a b)"},
    {"a\" \"b", "(phrase a b)"},
    {"a.\" \".b", "(phrase a _ b)"},
    {"a (b c)", "(phrase a b c)"},
    {"(a b) c", "(phrase a b c)"},
    {"a (b or c)", "(phrase a (or b c))"},
    {"a } b", "a"},
    {"a b}c d", "(phrase a b)"},
    {"x\x7f\xd7y", "(phrase x _ y)"},
    {"caf\xe9 na\xefve", "(phrase caf\xe9 na\xefve)"},
    // Literal words.
    {"{a b}", "a b"},
    {"{and}", "and"},
    {"{ - ENDDOC - }", " - ENDDOC - "},
    {"{a", "a"},
    {"x {} y", "(phrase x {} y)"},
    {"{(a)} b", "(phrase (a) b)"},
    // Keywords.
    {"a and b", "(and a b)"},
    {"a AND b", "(and a b)"},
    {"a aND b", "(and a b)"},
    {"a & b", "(and a b)"},
    {"a | b", "(or a b)"},
    {"!a", "(not a)"},
    {"a ands b", "(phrase a ands b)"},
    {"a and b and c", "(and a b c)"},
    {"a or b or c", "(or a b c)"},
    {"(a and b) and (c and d)", "(and a b c d)"},
    {"a or b and c", "(or a (and b c))"},
    {"a and b or c", "(or (and a b) c)"},
    {"a and (b or c)", "(and a (or b c))"},
    {"a b near c", "(near/10 (phrase a b) c)"},
    {"a near b c", "(near/10 a (phrase b c))"},
    {"a near b near c", "(near/10 (near/10 a b) c)"},
    {"a NEAR b", "(near/10 a b)"},
    {"a ~ b", "(near/10 a b)"},
    {"a within 5 b", "(near/5 a b)"},
    {"a within 5x b", "(near/5 a b)"},
    {"a within x b", "(near/0 a b)"},
    {"a within {-3} b", "(near/-3 a b)"},
    {"a ~~ 5 b", "(near/5 a b)"},
    {"a near near 3 b", "(near/3 a b)"},
    {"a < b", "(before/-1 a b)"},
    {"a > b", "(before/-1 b a)"},
    {"a <~ b", "(before/10 a b)"},
    {"a < near b", "(before/10 a b)"},
    {"a >~ b", "(before/10 b a)"},
    {"a b < c and d", "(and (before/-1 (phrase a b) c) d)"},
    // NOT and its rewriting.
    {"not a", "(not a)"},
    {"not a b", "(not (phrase a b))"},
    {"not (not a)", "a"},
    {"not (a or b)", "(and (not a) (not b))"},
    {"not (a or not b)", "(and (not a) b)"},
    {"not (a and b)", "(not (and a b))"},
    {"not a and b", "(and (not a) b)"},
    {"not *", "(not *)"},
    // Fields.
    {"title: a b", "(field:title (phrase a b))"},
    {"title: a and b", "(and (field:title a) b)"},
    {"title:not a", "(field:title (not a))"},
    {"not title: a", "(not (field:title a))"},
    {"title: author: a", "(field:title (field:author a))"},
    {"Title: a", "(field:Title a)"},
    {"a and title: b", "(and a (field:title b))"},
    // The filter flag on an OR of complex branches at the top.
    {"a or b", "(or a b)"},
    {"(a b) or (c d)", "(or! (phrase a b) (phrase c d))"},
    {"title: ((a b) or (c d))", "(field:title (or! (phrase a b) (phrase c d)))"},
    {"(a b) or not c", "(or (phrase a b) (not c))"},
    {"(a b) or not (c d)", "(or! (phrase a b) (not (phrase c d)))"},
    {"(a b) or (c and d)", "(or! (phrase a b) (and c d))"},
    {"(a b) or *", "(or (phrase a b) *)"},
    {"a and ((b c) or (d e))", "(and a (or (phrase b c) (phrase d e)))"},
    // Wildcards.
    {"*", "*"},
    {"***", "*"},
    {"abd*", "abd"},
    {"xyz*", "{}"},
    {"(zz* or zzz*)", "Sorry, wildcard (*) must be at least three characters from start of word: zz*"},
    // Dates.
    {"[25/12/97]", "@1997-12-25"},
    {"[12/25/97]", "@1997-12-25"},
    {"[dec/25/97]", "@1997-12-25"},
    {"[25/dec/97]", "@1997-12-25"},
    {"[3/4/97]", "@1997-04-03"},
    {"[ 3 / mar / 97 ]", "@1997-03-03"},
    {"[3/M\xc4rz/97]", "@1997-03-03"},
    {"[3/marzo/97]", "@1997-03-03"},
    {"[3/maart/97]", "@1997-03-03"},
    {"[3/marxyz/97]", "@1997-03-03"},
    {"[3/mei/97]", "@1997-05-03"},
    {"[3/janv/1997]", "@1997-01-03"},
    {"[3/ao\xfbt/97]", "@1997-08-03"},
    {"[3/\xe1g/97]", "@1997-08-03"},
    {"[2/1/70]", "@1970-01-02"},
    {"[31/2/97]", "@1997-03-03"},
    {"[1/1/2037]", "@2037-01-01"},
    {"[1*/\"1/97]", "@1997-01-01"},
    {"[1/1/97 - 2/1/97]", "(range @1997-01-01 @1997-01-02)"},
    {"[1/1/97-1/1/97]", "(range @1997-01-01 @1997-01-01)"},
    {"[ - 1/1/97]", "(range @0 @1997-01-01)"},
    {"[1/1/97 - ]", "(range @1997-01-01 @max)"},
    {"[1/1/97] and a", "(and @1997-01-01 a)"},
    {"not [1/1/97]", "(not @1997-01-01)"},
    {"[1/1/97] or (a b)", "(or @1997-01-01 (phrase a b))"},
    {"[3/ma/97]", "Invalid month name\n"},
    {"[3/ju/97]", "Invalid month name\n"},
    {"[3/xyz/97]", "Invalid month name\n"},
    {"[13/13/97]", "Invalid month name\n"},
    {"[1/0/97]", "Invalid month name\n"},
    {"[1/1/69]", "Illegal date\n"},
    {"[1/1/5]", "Illegal date\n"},
    {"[1/1/2040]", "Illegal date\n"},
    {"[1/1/99999999999]", "Illegal date\n"},
    {"[99999999999/1/97]", "Illegal date\n"},
    {"[1/1/97 - 1/1/96]", "end before start in date range\n"},
    // Syntax errors.
    {"", kSyntax.c_str()},
    {"   ", kSyntax.c_str()},
    {"...", kSyntax.c_str()},
    {". .", kSyntax.c_str()},
    {"\"\"", kSyntax.c_str()},
    {"}", kSyntax.c_str()},
    {"()", kSyntax.c_str()},
    {"(a", kSyntax.c_str()},
    {"a)", kSyntax.c_str()},
    {"a and", kSyntax.c_str()},
    {"and a", kSyntax.c_str()},
    {"a or or b", kSyntax.c_str()},
    {"not not a", kSyntax.c_str()},
    {"a near not b", kSyntax.c_str()},
    {"a < not b", kSyntax.c_str()},
    {"a within b", kSyntax.c_str()},
    {"a ~~ b", kSyntax.c_str()},
    {"a <~~ 3 b", kSyntax.c_str()},
    {"(a):b", kSyntax.c_str()},
    {"a b:c", kSyntax.c_str()},
    {"a near title: b", kSyntax.c_str()},
    {"title:", kSyntax.c_str()},
    {"a [1/1/97]", kSyntax.c_str()},
    {"[1/1/97", kSyntax.c_str()},
    {"[1/1]", kSyntax.c_str()},
    {"[]", kSyntax.c_str()},
    {"[-]", kSyntax.c_str()},
    {"[1/1/97 2/2/97]", kSyntax.c_str()},
    {"a # 20 b", kSyntax.c_str()},
    {"a #", kSyntax.c_str()},
    {"# 5", kSyntax.c_str()},
    {"a # and", kSyntax.c_str()},
    {"a # 1 # 2", kSyntax.c_str()},
    {"a {-5} # {-5}", "Bad query result count limit\n"},
};

TEST_F(QtreeTest, BuildsTheTreeOrTheMessage) {
    for (const auto& c : kTrees) EXPECT_EQ(parse(c.query).tree, c.tree) << "query: " << c.query;
}

TEST_F(QtreeTest, ResultCountSuffix) {
    const struct {
        const char* query;
        std::int32_t limit;
    } cases[] = {
        {"a # 20", 20}, {"a # x", 0}, {"a # 20x", 20}, {"a", 0}, {"a#7", 7}, {"a # {99999999999}", 0x7FFFFFFF},
        {"a # { 12}", 12}, {"a # abc*", 0},
    };
    for (const auto& c : cases) {
        const parsed p = parse(c.query);
        EXPECT_EQ(p.tree, "a") << c.query;
        EXPECT_EQ(p.limit, c.limit) << c.query;
    }
}

TEST_F(QtreeTest, DateIsNoonOfTheDay) {
    std::tm noon{};
    noon.tm_year = 97;
    noon.tm_mon = 11;
    noon.tm_mday = 25;
    noon.tm_hour = 12;
    qtree_ptr tree = qtree_parse(opener_, chars_, "[25/12/97]", nullptr, 0, nullptr);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->root->child->date, static_cast<std::int32_t>(timegm(&noon)));
}

TEST_F(QtreeTest, WildcardsExpandAgainstTheWordList) {
    const std::set<std::string> none;
    EXPECT_EQ(expansion("abc*"),
              (std::set<std::string>{"abc", "abc1d", "abcd", "abcxxxxxd", "abcxxxxxxd"}));
    EXPECT_EQ(expansion("ABC*"), (std::set<std::string>{"ABCD", "ABCX"}));
    EXPECT_EQ(expansion("Abc*"), (std::set<std::string>{"Abcq"}));
    EXPECT_EQ(expansion("abc*d"), (std::set<std::string>{"abcd", "abcxxxxxd"}));
    EXPECT_EQ(expansion("abc**d"), (std::set<std::string>{"abc1d", "abcd", "abcxxxxxd", "abcxxxxxxd"}));
    EXPECT_EQ(expansion("abc*d*"), (std::set<std::string>{"abcd", "abcxxxxxd"}));
    EXPECT_EQ(expansion("{abc?}"), (std::set<std::string>{"abcd"}));
    EXPECT_EQ(expansion("{abc?d}"), (std::set<std::string>{"abc1d"}));
    EXPECT_EQ(expansion("{ab?c}"), (std::set<std::string>{"<error>"}));
    EXPECT_EQ(expansion("abq*"), none);
}

TEST_F(QtreeTest, WildcardKeepsTheFiftyMostFrequentWords) {
    vocabulary_.clear();
    for (int i = 0; i < 60; ++i) vocabulary_["pre" + std::to_string(100 + i)] = i % 30 == 0 ? 1000 : i;
    vocabulary_["prf"] = 5000;
    std::set<std::string> expected;
    for (int i = 0; i < 60; ++i)
        if (i >= 11 || i % 30 == 0) expected.insert("pre" + std::to_string(100 + i));
    EXPECT_EQ(expansion("pre*"), expected);

    // Equal counts: the words met first stay.
    vocabulary_.clear();
    for (int i = 0; i < 60; ++i) vocabulary_["pre" + std::to_string(100 + i)] = 7;
    expected.clear();
    for (int i = 0; i < 50; ++i) expected.insert("pre" + std::to_string(100 + i));
    EXPECT_EQ(expansion("pre*"), expected);
}

TEST_F(QtreeTest, PatternMatcher) {
    const struct {
        const char* pattern;
        const char* word;
        bool question_wild;
        bool matches;
    } cases[] = {
        {"abc*", "abc", true, true},         {"abc*d", "abcd", true, true},
        {"abc*d", "abcxxxxxd", true, true},  {"abc*d", "abcxxxxxxd", true, false},
        {"abc*d", "abc1d", true, false},     {"abc**d", "abc1d", true, true},
        {"abc*e*", "abcde", true, true},     {"abc?", "abcd", true, true},
        {"abc?", "abcd", false, false},      {"abc?", "abc?", false, true},
        {"abc*d", "abcdd", true, true},      {"abc", "abcd", true, false},
        {"abc*\xe9t\xe9", "abcd\xe9t\xe9", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtree_pattern_match(c.pattern, c.word, chars_, c.question_wild), c.matches)
            << c.pattern << " " << c.word;

    // At most 50 stars may be pending.
    std::string pattern = "abc", word = "abc";
    for (int i = 0; i < 50; ++i) pattern += "*a", word += "a";
    EXPECT_TRUE(qtree_pattern_match(pattern, word, chars_, true));
    EXPECT_FALSE(qtree_pattern_match(pattern + "*a", word + "a", chars_, true));

    // Many star runs that cannot match end quickly.
    pattern = "abc";
    for (int i = 0; i < 40; ++i) pattern += "**a";
    EXPECT_FALSE(qtree_pattern_match(pattern + "b", "abc" + std::string(120, 'a'), chars_, true));
}

TEST_F(QtreeTest, ErrorsAreCutToTheBuffer) {
    EXPECT_EQ(parse("(a", 8).tree, "Syntax ");
    EXPECT_EQ(parse("(a", 13).tree, "Syntax error");
    EXPECT_EQ(parse("(a", 1).tree, "");
    EXPECT_EQ(parse("(a", 0).tree, "");
    EXPECT_EQ(parse("ab*", 30).tree, "Sorry, wildcard (*) must be a");
}

TEST_F(QtreeTest, NestingIsBounded) {
    auto nested = [](int n) { return std::string(n, '(') + "a" + std::string(n, ')'); };
    EXPECT_EQ(parse(nested(140)).tree, "a");
    EXPECT_EQ(parse(nested(200)).tree, "Yacc stack overflow");
    EXPECT_EQ(parse(std::string(100000, '(')).tree, "Yacc stack overflow");
    std::string fields;
    for (int i = 0; i < 100; ++i) fields += "f: ";
    EXPECT_EQ(parse(fields + "a").tree, "Yacc stack overflow");
    std::string negations = "a";
    for (int i = 0; i < 100; ++i) negations = "not (b and " + negations + ")";
    EXPECT_EQ(parse(negations).tree, "Yacc stack overflow");
}

TEST_F(QtreeTest, LongInputs) {
    std::string words;
    for (int i = 0; i < 1000; ++i) words += "w ";
    const parsed phrase = parse(words);
    EXPECT_EQ(phrase.tree.size(), std::string("(phrase )").size() + 2 * 1000 - 1);
    EXPECT_EQ(parse(words + "w").tree, "Too many words in the query\n");
    std::string ors = "a";
    for (int i = 0; i < 100000; ++i) ors += " or a";
    EXPECT_EQ(parse(ors).tree, "Too many words in the query\n");
    std::string wildcards = "abc*";
    for (int i = 0; i < 200; ++i) wildcards += " or abc*";
    EXPECT_EQ(parse(wildcards).tree, "Too many words in the query\n");
    std::string ranges = "[1/1/97 - 2/1/97]";
    for (int i = 0; i < 30; ++i) ranges += " or [1/1/97 - 2/1/97]";
    EXPECT_EQ(parse(ranges).tree.substr(0, 3), "(or");
    EXPECT_EQ(parse(ranges + " or a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n").tree,
              "Too many words in the query\n");
    const std::string word(300, 'q');
    EXPECT_EQ(parse(word).tree, std::string(199, 'q'));
    EXPECT_EQ(parse("{" + word + "}").tree, std::string(199, 'q'));
}

}  // namespace
