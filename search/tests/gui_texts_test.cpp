// The window's texts: the built-in table, a language library's texts, and
// filling the "%" conversions of a text.
#include <gtest/gtest.h>

#include "gui_texts.h"

namespace {

TEST(GuiTexts, BuiltInTextsKeepTheirIds) {
    const GuiTexts texts("EN");
    EXPECT_EQ(texts.get(IDS_PRODUCT), "Orvane Personal 97");
    EXPECT_EQ(texts.get(IDS_CANCELLED), "Search cancelled ");
    EXPECT_EQ(texts.get(IDS_DASH), "-");
    EXPECT_EQ(texts.get(static_cast<GuiStringId>(99999)), "");
}

TEST(GuiTexts, LanguageLibraryReplacesTheTextsItHas) {
    const GuiTexts texts("ZX");
    EXPECT_EQ(texts.get(IDS_PRODUCT), "Orvane Personnel 97");
    EXPECT_EQ(texts.format(IDS_HITS_RETRIEVED, {"3", "7"}), "3 sur 7 documents.");
    EXPECT_EQ(texts.get(IDS_SEARCHING), "Searching");
    // A language without a library keeps the built-in texts.
    EXPECT_EQ(GuiTexts("QQ").get(IDS_PRODUCT), "Orvane Personal 97");
}

TEST(FillText, InsertsInOrder) {
    const struct {
        const char* format;
        std::initializer_list<std::string_view> inserts;
        const char* expected;
    } cases[] = {
        {"Retrieved %d items from a total of %d.", {"3", "7"}, "Retrieved 3 items from a total of 7."},
        {"error of %x", {"e0040202"}, "error of e0040202"},
        {"%s", {"plain"}, "plain"},
        {"100%% of %lu", {"9"}, "100% of 9"},
        {"%-8d|%d", {"a"}, "a|"},
        {"trailing %", {}, "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(FillText(c.format, c.inserts), c.expected) << c.format;
}

}  // namespace
