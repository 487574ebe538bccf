// The passage around the first hit of a search's words: the words taken
// from the ranking text, the find box's text, and the passage with its
// marks.
#include "passage.h"

#include <gtest/gtest.h>

namespace {

using Marks = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(Passage, WordsComeFromTheRankingText) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"\"lighthouse keeper\" Lamp*", {"lighthouse", "keeper", "lamp*"}},
        {"a AND b or NOT c Near d within e", {"a", "b", "c", "d", "e"}},
        {"*** x X x", {"x"}},
        {"CAF\xC9, l'\xE9t\xE9", {"caf\xE9", "l", "\xE9t\xE9"}},
        {"", {}},
    };
    for (const auto& [ranking, words] : cases) EXPECT_EQ(PassageWords(ranking), words) << ranking;
    EXPECT_EQ(FindBoxText({"lighthouse", "lamp*", "l*mp", "*x", "lamp"}), "lighthouse lamp l");
}

TEST(Passage, MarksEveryHitAroundTheFirst) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> words;
        std::string passage;
        Marks marks;
    };
    const Case cases[] = {
        {"whole text", "The lighthouse log", {"lighthouse"}, "The lighthouse log", {{4, 10}}},
        {"case and accents", "Le CAF\xC9 est ouvert", {"cafe"}, "Le CAF\xC9 est ouvert", {{3, 4}}},
        {"accented word", "un \xE9t\xE9 chaud", {"\xE9t\xE9"}, "un \xE9t\xE9 chaud", {{3, 3}}},
        {"wildcards", "lamps and lamplight, a lam", {"lamp*"}, "lamps and lamplight, a lam", {{0, 5}, {10, 9}}},
        {"blanks and line ends", "line one\r\n\tlighthouse\r\n\r\n  next.", {"lighthouse", "next"},
         "line one lighthouse next.", {{9, 10}, {20, 4}}},
        {"only whole words", "lighthouses and a lighthouse", {"lighthouse"}, "lighthouses and a lighthouse",
         {{18, 10}}},
    };
    for (const Case& c : cases) {
        const std::optional<Passage> found = FindPassage(c.text, c.words);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->text, c.passage) << c.name;
        EXPECT_EQ(found->marks, c.marks) << c.name;
    }
    EXPECT_FALSE(FindPassage("no hit in here", {"lighthouse"}));
    EXPECT_FALSE(FindPassage("lighthouse", {}));
    EXPECT_FALSE(FindPassage("", {"lighthouse"}));
}

// In a long text the passage starts a few words before the first hit and
// ends after about kPassageLength bytes, with "..." where text is left out.
TEST(Passage, ALongTextGivesAPieceAroundTheFirstHit) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "word" + std::to_string(i) + " ";
    text += "the keeper lit the lamp. ";
    for (int i = 0; i < 200; ++i) text += "more" + std::to_string(i) + " ";
    const std::optional<Passage> found = FindPassage(text, {"keeper", "lamp"});
    ASSERT_TRUE(found);
    const std::string& passage = found->text;
    EXPECT_TRUE(passage.starts_with("\x85 word196 ")) << passage;
    EXPECT_TRUE(passage.ends_with(" \x85")) << passage;
    EXPECT_LE(passage.size(), kPassageLength + 4);
    ASSERT_EQ(found->marks.size(), 2u);
    EXPECT_EQ(passage.substr(found->marks[0].first, found->marks[0].second), "keeper");
    EXPECT_EQ(passage.substr(found->marks[1].first, found->marks[1].second), "lamp");
    EXPECT_LE(found->marks[0].first, kContextBefore + 2);
    EXPECT_NE(passage.find("lamp. more0"), std::string::npos);
}

}  // namespace
