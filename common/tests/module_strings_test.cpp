// String tables: built-in texts, a language library's texts over them, and
// the way back.
#include <gtest/gtest.h>

#include "ksd_strings.h"

namespace {

// The test language library "KSD_CMNZXGOOD" knows id 15 only.
const char* table(unsigned id) {
    switch (id) {
        case 15: return "Write error %1.";
        case 16: return "Other";
    }
    return "";
}

TEST(ModuleStrings, BuiltInTextsWithoutALanguageLibrary) {
    for (const char* language : {"", "EN"}) {
        ModuleStrings strings("KSD_CMN", table);
        EXPECT_TRUE(strings.load(language)) << language;
        EXPECT_EQ(strings.get(15), "Write error %1.");
        EXPECT_EQ(strings.get(16), "Other");
        EXPECT_EQ(strings.get(99), "");
    }
}

TEST(ModuleStrings, TheLanguageLibraryReplacesTheTextsItKnows) {
    ModuleStrings strings("KSD_CMN", table);
    ASSERT_TRUE(strings.load("ZXGOOD"));
    EXPECT_EQ(strings.get(15), "Fehler beim Schreiben von %1!s!.\n%2!s!.");
    EXPECT_EQ(strings.get(16), "Other");
    strings.release();
    EXPECT_EQ(strings.get(15), "Write error %1.");
}

TEST(ModuleStrings, AMissingLanguageLibraryLeavesTheBuiltInTexts) {
    ModuleStrings strings("KSD_CMN", table);
    ASSERT_TRUE(strings.load("ZXGOOD"));
    EXPECT_FALSE(strings.load("ZXMISSING"));
    EXPECT_EQ(strings.get(15), "Write error %1.");
}

}  // namespace
