#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(Codepage, EveryByteRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    std::string utf8 = cp1252_to_utf8(all);
    EXPECT_EQ(utf8_to_cp1252(utf8), all);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(unicode_to_cp1252(cp1252_to_unicode(static_cast<unsigned char>(byte))), byte) << byte;
}

TEST(Codepage, KnownCharacters) {
    struct Case {
        const char* cp1252;
        const char* utf8;
    } cases[] = {
        {"\x80", "\xE2\x82\xAC"},          // euro sign
        {"\x9F", "\xC5\xB8"},              // Y with diaeresis
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},  // été
        {"\x81", "\xC2\x81"},              // undefined byte: C1 control
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252);
    }
}

TEST(Codepage, Utf8OutsideTheCodePage) {
    EXPECT_EQ(utf8_to_cp1252("a\xE2\x88\x9E" "b"), "a?b");                  // infinity
    EXPECT_EQ(utf8_to_cp1252("\xF0\x9F\x98\x80", '_'), "_");                // emoji
    EXPECT_EQ(utf8_to_cp1252("\xC2\x80"), "?");                             // U+0080 has no byte
    EXPECT_EQ(unicode_to_cp1252(0x20AC), 0x80);
    EXPECT_EQ(unicode_to_cp1252(0x0100), -1);
}

TEST(Codepage, InvalidUtf8BytesAreTakenAsTheyStand) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"caf\xE9", "caf\xE9"},                // Latin-1 file name
        {"\xE9t\xE9 ok", "\xE9t\xE9 ok"},      // lead byte without continuation
        {"\xC0\xAF", "\xC0\xAF"},              // overlong '/'
        {"\xED\xA0\x80", "\xED\xA0\x80"},      // surrogate
        {"\xE2\x82", "\xE2\x82"},              // truncated sequence
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_to_cp1252(c.input), c.expected) << c.input;
}
