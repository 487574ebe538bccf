// The built-in Western word-breaking set: tables and word functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builtin_cp1252.h"
#include "ksd_words.h"

namespace {

const unsigned char* bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// All words NextWord finds in a text, breaking it as the indexer does: the
// search goes on after each word, and a word reaching the end closes the text.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    const unsigned char* p = bytes(text.c_str());
    std::uint32_t left = static_cast<std::uint32_t>(text.size());
    const unsigned char* start = nullptr;
    std::uint32_t length = 0;
    for (;;) {
        const int ended = NextWordENU(p, left, &start, &length);
        if (!ended && start == nullptr) break;
        words.emplace_back(reinterpret_cast<const char*>(start), length);
        if (!ended) break;
        left -= static_cast<std::uint32_t>(start + length - p);
        p = start + length;
        start = nullptr;
    }
    return words;
}

TEST(NextWord, WordEndingInsideTheBufferReturnsOne) {
    const char* text = "abc def";
    const unsigned char* start = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(NextWordENU(bytes(text), 7, &start, &length), 1);
    EXPECT_EQ(start, bytes(text));
    EXPECT_EQ(length, 3u);

    // From offset 3 the word def runs up to the end: it may go on in the
    // next piece, so the result is 0 with the word set.
    EXPECT_EQ(NextWordENU(bytes(text) + 3, 4, &start, &length), 0);
    EXPECT_EQ(start, bytes(text) + 4);
    EXPECT_EQ(length, 3u);
}

TEST(NextWord, TerminatingZeroInTheLengthEndsTheLastWord) {
    const unsigned char* start = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(NextWordENU(bytes("abc"), 4, &start, &length), 1);
    EXPECT_EQ(length, 3u);
}

TEST(NextWord, NoWordLeavesTheOutputsAlone) {
    const unsigned char sentinel[1] = {0};
    for (const char* text : {" ,.;- !\t\r\n", ""}) {
        const unsigned char* start = sentinel;
        std::uint32_t length = 77;
        EXPECT_EQ(NextWordENU(bytes(text), static_cast<std::uint32_t>(std::strlen(text)), &start, &length), 0)
            << text;
        EXPECT_EQ(start, sentinel);
        EXPECT_EQ(length, 77u);
    }
}

TEST(NextWord, SplitsAtEveryByteThatIsNotALetterOrDigit) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"na\xEFve", {"na\xEFve"}},                       // naïve
        {"\x8Cuvre", {"\x8Cuvre"}},                       // Œuvre
        {"e-mail", {"e", "mail"}},
        {"don't", {"don", "t"}},
        {"3.14", {"3", "14"}},
        {"no\xA0" "break", {"no", "break"}},              // the no-break space separates
        {"a\x8E" "b\x9E" "c", {"a", "b", "c"}},           // 0x8E and 0x9E are not letters here
        {"  Stra\xDF" "e  42x ", {"Stra\xDF" "e", "42x"}},  // case and accents kept as they stand
        {"\xFF\x9F\x8A\x9A", {"\xFF\x9F\x8A\x9A"}},
    };
    for (const Case& c : cases) EXPECT_EQ(words_of(c.text), c.words) << c.text;
}

// The words of a text by the class table alone, one byte at a time.
std::vector<std::string> reference_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (unsigned char b : text) {
        if (kCp1252Ctype[b] & CT_WORD) {
            word += static_cast<char>(b);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

TEST(NextWord, AgreesWithTheClassTableOnLongAndShortRuns) {
    // Runs of letters and separators of every length up to 40 bytes, so that
    // words begin, end and continue across the function's 16-byte steps.
    std::mt19937 random(253);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const std::size_t size = random() % 120;
        while (text.size() < size) {
            const bool letters = random() % 2;
            for (std::size_t run = random() % 40; run > 0; --run)
                text += letters ? "aZ9\xE9\x8C"[random() % 5] : " ,.\xA0\x8E'"[random() % 6];
        }
        ASSERT_EQ(words_of(text), reference_words(text)) << text;

        const unsigned char* first = nullptr;
        const int found = RemoveWhiteSpaceENU(bytes(text.c_str()), static_cast<std::uint32_t>(text.size()), &first);
        const auto expected = std::find_if(text.begin(), text.end(),
                                           [](char c) { return kCp1252Ctype[static_cast<unsigned char>(c)] & CT_WORD; });
        ASSERT_EQ(found, expected != text.end() ? 1 : 0) << text;
        if (found) {
            ASSERT_EQ(first, bytes(text.c_str()) + (expected - text.begin()));
        }
    }
}

TEST(NextWord, AgreesWithTheClassTableOnEveryByteValue) {
    // Every byte value at every place of a 16-byte step, among letters and
    // among separators, so that each byte is classed where steps begin,
    // end and run on.
    for (int filler : {int{'a'}, int{' '}, 0xE9, 0xA0}) {
        for (int b = 0; b < 256; ++b) {
            for (std::size_t at = 0; at < 40; ++at) {
                std::string text(40, static_cast<char>(filler));
                text[at] = static_cast<char>(b);
                ASSERT_EQ(words_of(text), reference_words(text)) << b << " at " << at << " among " << filler;
            }
        }
    }
    std::mt19937 random(1252);
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 100, ' ');
        for (char& c : text) c = static_cast<char>(random() % 4 ? 'a' + random() % 26 : random() % 256);
        ASSERT_EQ(words_of(text), reference_words(text)) << text;
    }
}

TEST(RemoveWhiteSpace, FindsTheFirstWordCharacterWithinTheLength) {
    const char* text = ", ,x";
    const unsigned char* first = nullptr;
    EXPECT_EQ(RemoveWhiteSpaceENU(bytes(text), 4, &first), 1);
    EXPECT_EQ(first, bytes(text) + 3);

    const unsigned char* untouched = bytes(text);
    EXPECT_EQ(RemoveWhiteSpaceENU(bytes(text), 3, &untouched), 0);
    EXPECT_EQ(untouched, bytes(text));
}

TEST(IsAttrChar, LettersDigitsAndPrintableAscii) {
    for (int c : {int{'a'}, int{'Z'}, int{'5'}, int{' '}, int{'!'}, int{'~'}, 0xE9, 0xE9 - 256}) EXPECT_EQ(IsAttrCharENU(c), 1) << c;
    for (int c : {int{'\r'}, int{'\n'}, int{'\t'}, 0x00, 0x7F, 0xA9, 0xA0, 0x80}) EXPECT_EQ(IsAttrCharENU(c), 0) << c;
}

TEST(SpaceChar, IsTheBlank) { EXPECT_EQ(SpaceCharENU(), ' '); }

TEST(StringToAscii, ReplacesAccentedAndSpecialLetters) {
    struct Case {
        const char* text;
        const char* ascii;
        int result;
    };
    const Case cases[] = {
        {"\xC6sop", "AEsop", 1},
        {"plain", "plain", 0},
        {"", "", 0},
        {"\xC0\xC5\xC7\xC8\xCC\xD0\xD1\xD2\xD8\xD9\xDD\x9F\xDE\xDF", "AACEIDNOOUYYTHss", 1},
        {"\x8A\x8C\x9A\x9C\xE0\xE6\xE7\xE8\xEC\xF0\xF1\xF2\xF8\xF9\xFD\xFF\xFE", "SOEsoeaaeceidnoouyyth", 1},
        {"\x8E\x9E\xD7\xF7\xA0!", "\x8E\x9E\xD7\xF7\xA0!", 0},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(cp1252_string_to_ascii(c.text, out, sizeof out), c.result) << c.text;
        EXPECT_STREQ(out, c.ascii);
    }
}

TEST(StringToAscii, NeedsRoomForTheZeroBeforeTheLastByte) {
    char out[8];
    EXPECT_EQ(cp1252_string_to_ascii("abc", out, 4), -1);
    EXPECT_EQ(cp1252_string_to_ascii("abc", out, 5), 0);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(cp1252_string_to_ascii("\xC6", out, 3), -1);  // AE needs 4
    EXPECT_EQ(cp1252_string_to_ascii("\xC6", out, 4), 1);
    EXPECT_STREQ(out, "AE");
    EXPECT_EQ(cp1252_string_to_ascii("", out, 1), -1);
    EXPECT_EQ(cp1252_string_to_ascii("", out, 0), -1);
}

// Class of a byte by the table's ranges.
unsigned char expected_class(unsigned b) {
    struct Range {
        unsigned first, last;
        unsigned char value;
    };
    static const Range ranges[] = {
        {0x00, 0x08, 0x10}, {0x09, 0x0D, 0x18}, {0x0E, 0x1F, 0x10}, {0x20, 0x20, 0x88}, {0x21, 0x2F, 0x40},
        {0x30, 0x39, 0x24}, {0x3A, 0x40, 0x40}, {0x41, 0x46, 0x22}, {0x47, 0x5A, 0x02}, {0x5B, 0x60, 0x40},
        {0x61, 0x66, 0x21}, {0x67, 0x7A, 0x01}, {0x7B, 0x7E, 0x40}, {0x7F, 0x81, 0x10}, {0x82, 0x89, 0x40},
        {0x8A, 0x8A, 0x02}, {0x8B, 0x8B, 0x40}, {0x8C, 0x8C, 0x02}, {0x8D, 0x90, 0x10}, {0x91, 0x99, 0x40},
        {0x9A, 0x9A, 0x01}, {0x9B, 0x9B, 0x40}, {0x9C, 0x9C, 0x01}, {0x9D, 0x9E, 0x10}, {0x9F, 0x9F, 0x02},
        {0xA0, 0xA0, 0x10}, {0xA1, 0xBF, 0x40}, {0xC0, 0xD6, 0x02}, {0xD7, 0xD7, 0x40}, {0xD8, 0xDE, 0x02},
        {0xDF, 0xF6, 0x01}, {0xF7, 0xF7, 0x40}, {0xF8, 0xFF, 0x01},
    };
    for (const Range& r : ranges)
        if (b >= r.first && b <= r.last) return r.value;
    ADD_FAILURE() << "no range for " << b;
    return 0;
}

TEST(Tables, ClassTableMatchesTheCodePage) {
    for (unsigned b = 0; b < 256; ++b) EXPECT_EQ(kCp1252Ctype[b], expected_class(b)) << std::hex << b;
}

TEST(Tables, CaseMapsPairUpperAndLowerLetters) {
    for (unsigned b = 0; b < 256; ++b) {
        const bool lower = kCp1252Ctype[b] & CT_LOWER;
        const bool upper = kCp1252Ctype[b] & CT_UPPER;
        const bool unpaired = b == 0xDF;  // no upper-case sharp s in the code page
        if (upper) {
            EXPECT_EQ(kCp1252ToUpper[b], b) << std::hex << b;
            EXPECT_EQ(kCp1252ToUpper[kCp1252ToLower[b]], b) << std::hex << b;
            EXPECT_NE(kCp1252ToLower[b], b) << std::hex << b;
        } else if (lower && !unpaired) {
            EXPECT_EQ(kCp1252ToLower[b], b) << std::hex << b;
            EXPECT_EQ(kCp1252ToLower[kCp1252ToUpper[b]], b) << std::hex << b;
            EXPECT_NE(kCp1252ToUpper[b], b) << std::hex << b;
        } else {
            EXPECT_EQ(kCp1252ToUpper[b], b) << std::hex << b;
            EXPECT_EQ(kCp1252ToLower[b], b) << std::hex << b;
        }
    }
    EXPECT_EQ(kCp1252ToUpper[0xFF], 0x9F);
    EXPECT_EQ(kCp1252ToLower[0x9F], 0xFF);
    EXPECT_EQ(kCp1252ToUpper[0xE9], 0xC9);
    for (unsigned b : {0xDF, 0xD7, 0xF7, 0x8E, 0x9E}) {
        EXPECT_EQ(kCp1252ToUpper[b], b);
        EXPECT_EQ(kCp1252ToLower[b], b);
    }
}

TEST(Tables, SignedIndexesReachTheSameEntries) {
    for (const unsigned char* table : {kCp1252ToUpper, kCp1252ToLower, kCp1252Ctype})
        for (int i = -128; i <= -2; ++i) EXPECT_EQ(table[i], table[i + 256]) << i;
    const signed char eAcute = static_cast<signed char>(0xE9);
    EXPECT_EQ(eAcute, -23);
    EXPECT_EQ(kCp1252Ctype[eAcute], kCp1252Ctype[233]);
    EXPECT_EQ(kCp1252Ctype[-1], 0);  // end of file belongs to no class
    EXPECT_EQ(kCp1252ToUpper[-1], kCp1252ToUpper[255]);
    EXPECT_EQ(kCp1252ToLower[-1], kCp1252ToLower[255]);
}

}  // namespace
