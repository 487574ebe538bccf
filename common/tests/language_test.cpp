// Word-breaking sets: the built-in one and those of language libraries.
#include <gtest/gtest.h>

#include "builtin_cp1252.h"
#include "language.h"

namespace {

void expect_builtin(const LanguageSet& set) {
    WORDENUM_VECTORS words{};
    CTYPE8_VECTORS ctype{};
    ASSERT_EQ(CopyWordEnumPointers(set, &words), 1);
    ASSERT_EQ(CopyCtype8Pointers(set, &ctype), 1);
    EXPECT_EQ(words.SpaceChar, SpaceCharENU);
    EXPECT_EQ(words.NextWord, NextWordENU);
    EXPECT_EQ(words.RemoveWhiteSpace, RemoveWhiteSpaceENU);
    EXPECT_EQ(words.IsAttrChar, IsAttrCharENU);
    EXPECT_EQ(ctype.ToUpper, kCp1252ToUpper);
    EXPECT_EQ(ctype.ToLower, kCp1252ToLower);
    EXPECT_EQ(ctype.Ctype, kCp1252Ctype);
    EXPECT_EQ(ctype.StringToAscii, cp1252_string_to_ascii);
}

TEST(LanguageSet, WithoutAUsableLibraryTheBuiltInSetStays) {
    struct Case {
        const char* language;
        bool libraryStaysLoaded;
    };
    const Case cases[] = {
        {"EN", false},
        {"DE", false},            // no such library: silently built-in
        {"ZXNOENTRY", true},      // no GetLangPointers
        {"ZXFAILS", true},        // GetLangPointers fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageSet set;
        InstallLanguageSet(c.language, set);
        expect_builtin(set);
        EXPECT_EQ(set.library != nullptr, c.libraryStaysLoaded);
        // A library that stays loaded is the source of the texts.
        EXPECT_EQ(set.strings != nullptr, c.libraryStaysLoaded);
        ReleaseLanguageSet(set);
    }
}

TEST(LanguageSet, ALibrarySetReplacesAllEightPointers) {
    LanguageSet set;
    InstallLanguageSet("ZXGOOD", set);
    WORDENUM_VECTORS words{};
    CTYPE8_VECTORS ctype{};
    ASSERT_EQ(CopyWordEnumPointers(set, &words), 1);
    ASSERT_EQ(CopyCtype8Pointers(set, &ctype), 1);
    EXPECT_EQ(words.SpaceChar(), '_');
    const char* text = "don't stop";
    const unsigned char* start = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(words.NextWord(reinterpret_cast<const unsigned char*>(text), 10, &start, &length), 1);
    EXPECT_EQ(length, 5u);  // this language keeps the apostrophe
    EXPECT_NE(ctype.Ctype, kCp1252Ctype);
    EXPECT_NE(ctype.StringToAscii, cp1252_string_to_ascii);
    ASSERT_NE(set.strings, nullptr);
    EXPECT_STREQ(set.strings(15), "Fehler beim Schreiben von %1!s!.\n%2!s!.");

    ReleaseLanguageSet(set);
    expect_builtin(set);
    EXPECT_EQ(set.library, nullptr);
    EXPECT_EQ(set.strings, nullptr);
}

TEST(LanguageSet, AnIncompleteLibrarySetCannotBeFetched) {
    LanguageSet set;
    InstallLanguageSet("ZXNULLWORD", set);
    WORDENUM_VECTORS words{};
    words.SpaceChar = SpaceCharENU;
    CTYPE8_VECTORS ctype{};
    EXPECT_EQ(CopyWordEnumPointers(set, &words), 0);
    EXPECT_EQ(words.NextWord, nullptr);  // untouched
    EXPECT_EQ(words.SpaceChar, SpaceCharENU);
    EXPECT_EQ(CopyCtype8Pointers(set, &ctype), 1);
    EXPECT_NE(ctype.Ctype, kCp1252Ctype);
    ReleaseLanguageSet(set);
}

TEST(LanguageSet, InstallingAgainPutsTheBuiltInSetBackFirst) {
    LanguageSet set;
    InstallLanguageSet("ZXGOOD", set);
    InstallLanguageSet("EN", set);
    expect_builtin(set);
    EXPECT_EQ(set.library, nullptr);
}

}  // namespace
