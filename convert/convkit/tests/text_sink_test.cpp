/*
 * Checks that TextSink turns UTF-8 into Windows-1252 with CR LF line ends and stops at its byte
 * limit. It also checks the decoding helpers: sniff_encoding guessing undeclared text,
 * printable_run finding where a printable run ends, and decode handling charsets looked up with
 * encoding_named. The parameterised cases each feed one string to a fresh sink and compare the
 * whole output, so each rule is seen alone.
 */
#include "text_sink.h"

#include <gtest/gtest.h>

#include "text_decode.h"

namespace convkit {
namespace {

struct SinkCase {
    const char* name;
    std::string utf8;
    std::string cp1252;
};

// Lets a failing case print as its name rather than as the raw bytes of its strings.
void PrintTo(const SinkCase& c, std::ostream* out) { *out << c.name; }

class SinkTest : public ::testing::TestWithParam<SinkCase> {};

TEST_P(SinkTest, TurnsUnicodeIntoWindows1252) {
    // The limit of 1000 is far above every case's output, so only the character rules decide the
    // result.
    TextSink sink(1000);
    sink.put_utf8(GetParam().utf8);
    EXPECT_EQ(sink.take(), GetParam().cp1252);
}

// The lambda gives each instance the case's name, so a failure reports, for example,
// "Characters/SinkTest.TurnsUnicodeIntoWindows1252/tab_kept".
INSTANTIATE_TEST_SUITE_P(
    Characters, SinkTest,
    ::testing::Values(SinkCase{"latin", "Caf\xC3\xA9 na\xC3\xAFve", "Caf\xE9 na\xEFve"},
                      SinkCase{"cp1252_extras", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC5\x93", "\x80 \x93q\x94 \x9C"},
                      SinkCase{"outside_cp1252_is_blank", "a\xE6\x97\xA5\xE6\x9C\xAC" "b", "a  b"},
                      SinkCase{"astral_is_one_blank", "x\xF0\x9F\x98\x80y", "x y"},
                      SinkCase{"greek_is_blank", "\xCE\xB1\xCE\xB2", "  "},
                      SinkCase{"lf_becomes_crlf", "a\nb", "a\r\nb"},
                      SinkCase{"cr_becomes_crlf", "a\rb", "a\r\nb"},
                      SinkCase{"crlf_stays", "a\r\nb\r\n\r\nc", "a\r\nb\r\n\r\nc"},
                      SinkCase{"line_separator", "a\xE2\x80\xA8" "b", "a\r\nb"},
                      SinkCase{"controls_are_blank", std::string("a\x01\x00" "b", 4), "a  b"},
                      SinkCase{"c1_control_is_blank", "a\xC2\x81" "b", "a b"},
                      SinkCase{"tab_kept", "a\tb", "a\tb"},
                      SinkCase{"invisible_dropped", "co\xC2\xADop\xEF\xBB\xBF", "coop"},
                      SinkCase{"malformed_utf8_is_blank", "a\xFF\xC3" "b", "a  b"}),
    [](const auto& info) { return info.param.name; });

// A line end is written as CR LF or not at all: with limit 5, "abcd" uses 4 bytes, and CR LF would
// need 6, so the sink stops at 4 and reports full. With limit 6 the pair fits exactly and nothing
// of "efg" follows.
TEST(TextSink, StopsAtItsLimitWithoutSplittingALineEnd) {
    TextSink sink(5);
    sink.put_utf8("abcd\nefg");
    EXPECT_TRUE(sink.full());
    EXPECT_EQ(sink.take(), "abcd");

    TextSink exact(6);
    exact.put_utf8("abcd\nefg");
    EXPECT_EQ(exact.take(), "abcd\r\n");
}

TEST(TextDecode, SniffsUndeclaredText) {
    // The BOM length comes back through this out-parameter; only the UTF-16LE case checks it,
    // expecting 2.
    std::size_t bom;
    EXPECT_EQ(sniff_encoding("plain ascii", bom).kind, Encoding::utf8);
    EXPECT_EQ(sniff_encoding("caf\xC3\xA9", bom).kind, Encoding::utf8);
    EXPECT_EQ(sniff_encoding("caf\xE9 au lait", bom).kind, Encoding::cp1252);
    // A multi-byte sequence cut off by the end of the input still leaves the text judged as UTF-8.
    EXPECT_EQ(sniff_encoding("cut at the end \xE2\x82", bom).kind, Encoding::utf8);
    EXPECT_EQ(sniff_encoding("\xFF\xFE" "a\0", bom).kind, Encoding::utf16le);
    EXPECT_EQ(bom, 2u);
    EXPECT_EQ(sniff_encoding("\xFE\xFF\0a", bom).kind, Encoding::utf16be);
}

// The scans look at eight and 32 bytes at a time: a byte that ends a run or
// decides the encoding is found at every place within and across steps.
TEST(TextDecode, ScansFindTheDecidingByteAtEveryPosition) {
    // Lengths up to 72 cover two full 32-byte steps plus a remainder, so each stop position falls
    // inside a step, at a step boundary and in the tail.
    for (std::size_t length = 1; length <= 72; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (char stop : {'\0', '\x1F', '\x7F', '\x80', '\xFF', '\n'}) {
                std::string text(length, 'a');
                text[at] = stop;
                EXPECT_EQ(printable_run(text, 0), at) << length << " " << at << " " << int(stop);
                if (at > 0) {
                    // Starting at 1 still yields `at`, so printable_run returns a position in the
                    // text, not a length counted from the start.
                    EXPECT_EQ(printable_run(text, 1), at) << length << " " << at;
                }
            }
            std::string tabbed(length, 'a');
            tabbed[at] = '\t';
            EXPECT_EQ(printable_run(tabbed, 0), length);

            std::size_t bom;
            std::string latin(length + 2, 'a');
            latin[at] = '\xE9';  // e acute in Windows-1252, followed by no continuation byte
            EXPECT_EQ(sniff_encoding(latin, bom).kind, Encoding::cp1252) << length << " " << at;
            std::string utf8(length + 2, 'a');
            utf8.replace(at, 2, "\xC3\xA9");
            EXPECT_EQ(sniff_encoding(utf8, bom).kind, Encoding::utf8) << length << " " << at;
        }
    }
}

TEST(TextDecode, DecodesNamedCharsets) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string cp1252;
    } cases[] = {
        {"ISO-8859-1", "caf\xE9", "caf\xE9"},
        {"windows-1251", "\xEC\xE8\xF0 ok", "    ok"},     // Cyrillic: no Windows-1252 form
        {"ISO-8859-15", "\xA4", "\x80"},                  // the euro sign
        {"UTF-16BE", std::string("\0H\0i", 4), "Hi"},
    };
    // Each label must resolve; its bytes then go through decode into a fresh sink, and anything
    // with no Windows-1252 form comes out as blanks.
    for (const Case& c : cases) {
        auto encoding = encoding_named(c.label);
        ASSERT_TRUE(encoding) << c.label;
        TextSink sink(100);
        decode(c.bytes, *encoding, sink);
        EXPECT_EQ(sink.take(), c.cp1252) << c.label;
    }
    EXPECT_FALSE(encoding_named("no-such-charset"));
}

}  // namespace
}  // namespace convkit
