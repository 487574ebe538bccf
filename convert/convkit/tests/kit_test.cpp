// The DA*/TA* calls as the conversion worker uses them: handles, options,
// results, pieces and the input object's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "convkit.h"
#include "fixtures.h"
#include "memory_io.h"
#include "sample_pdf.h"

using convkit_testkit::convert_memory;
using convkit_testkit::MemoryIo;

namespace {

std::string numbered_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the long text\n";
    return text;
}

// The text as the kit delivers it: line ends CR LF.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(Kit, RefusesCallsOutsideInitialisationAndStartsAgain) {
    ASSERT_EQ(DADeInit(), DA_OK);  // the program's environment initialised it once
    MemoryIo io("text");
    DAHANDLE document = 0;
    EXPECT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0), DA_ERR_NOT_INITIALISED);
    EXPECT_EQ(DADeInit(), DA_ERR_NOT_INITIALISED);
    ASSERT_EQ(DAInit(), DA_OK);
    // Initialisations nest.
    ASSERT_EQ(DAInit(), DA_OK);
    ASSERT_EQ(DADeInit(), DA_OK);
    EXPECT_EQ(convert_memory("still working").text, "still working");
    EXPECT_EQ(convert_memory("From: a@example.com\nSubject: again\n\nbody\n").text,
              "From: a@example.com\r\nSubject: again\r\n\r\nbody\r\n");
    EXPECT_EQ(io.closes, 0);
}

TEST(Kit, RefusesBadOpenArguments) {
    MemoryIo io("text");
    DAHANDLE document = 0;
    EXPECT_EQ(DAOpenDocument(nullptr, DA_SPEC_REDIRECT, &io, 0), DA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(DAOpenDocument(&document, 2, &io, 0), DA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(document, DA_INVALID_HANDLE);
    EXPECT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, nullptr, 0), DA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 1), DA_ERR_BAD_ARGUMENT);
    MemoryIo unreadable("x");
    unreadable.header.read = nullptr;
    EXPECT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &unreadable, 0), DA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(io.closes, 0);
}

// A failed open leaves the object to the caller, who closes it.
TEST(Kit, ReadFailureFailsTheOpenAndLeavesTheObjectOpen) {
    MemoryIo io("text");
    io.fail_with = AGENT_READ_FAILED;
    DAHANDLE document = 0;
    EXPECT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0), DA_ERR_READ);
    EXPECT_EQ(document, DA_INVALID_HANDLE);
    EXPECT_EQ(io.closes, 0);
}

TEST(Kit, CloseDocumentClosesTheObjectOnceAndEndsItsHandles) {
    MemoryIo io("some words");
    DAHANDLE document;
    ASSERT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0), DA_OK);
    TAHANDLE text;
    ASSERT_EQ(TAOpenText(document, &text), DA_OK);
    EXPECT_EQ(TAOpenText(text, &text), DA_ERR_BAD_HANDLE);  // a text is no document
    ASSERT_EQ(DACloseDocument(document), DA_OK);
    EXPECT_EQ(io.closes, 1);
    unsigned char buffer[16];
    std::uint32_t count;
    EXPECT_EQ(TAReadFirst(text, buffer, sizeof buffer, &count), DA_ERR_BAD_HANDLE);
    EXPECT_EQ(TACloseText(text), DA_ERR_BAD_HANDLE);
    EXPECT_EQ(DACloseDocument(document), DA_ERR_BAD_HANDLE);
    EXPECT_EQ(DACloseDocument(DA_INVALID_HANDLE), DA_ERR_BAD_HANDLE);
    EXPECT_EQ(io.closes, 1);
}

TEST(Kit, FallbackOption) {
    MemoryIo io(fixtures::junk(2048, 7) + std::string("\0Readable words here\0", 21) + fixtures::junk(2048, 8));
    DAHANDLE document;
    ASSERT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0), DA_OK);
    std::uint16_t value = DA_FORMAT_STRINGS;
    std::uint32_t wide = DA_FORMAT_STRINGS;
    std::uint16_t other = 0x1234;
    EXPECT_EQ(DASetOption(document, 7, &value, 2), DA_ERR_BAD_OPTION);
    EXPECT_EQ(DASetOption(document, DA_OPTION_FALLBACK_FORMAT, &wide, 4), DA_ERR_BAD_OPTION);
    EXPECT_EQ(DASetOption(document, DA_OPTION_FALLBACK_FORMAT, &other, 2), DA_ERR_BAD_OPTION);
    EXPECT_EQ(DASetOption(document, DA_OPTION_FALLBACK_FORMAT, nullptr, 2), DA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(DASetOption(DA_INVALID_HANDLE, DA_OPTION_FALLBACK_FORMAT, &value, 2), DA_ERR_BAD_HANDLE);

    // Unidentified and no fallback: no text.
    TAHANDLE text = 0;
    EXPECT_EQ(TAOpenText(document, &text), DA_ERR_UNKNOWN_FORMAT);
    EXPECT_EQ(text, DA_INVALID_HANDLE);

    ASSERT_EQ(DASetOption(document, DA_OPTION_FALLBACK_FORMAT, &value, 2), DA_OK);
    ASSERT_EQ(TAOpenText(document, &text), DA_OK);
    unsigned char buffer[65520];
    std::uint32_t count = 0;
    EXPECT_EQ(TAReadFirst(text, buffer, sizeof buffer, &count), TA_LAST_PIECE);
    EXPECT_NE(std::string(reinterpret_cast<char*>(buffer), count).find("Readable words here\r\n"), std::string::npos);
    EXPECT_EQ(TACloseText(text), DA_OK);
    EXPECT_EQ(DACloseDocument(document), DA_OK);
}

// What the object answers to RIO_INFO_UNTYPED_NAME; 42 (no information)
// when it is negative.
std::int32_t g_untyped = -1;

std::int32_t answer_untyped(void*, std::uint32_t id, void* info) {
    if (id != RIO_INFO_UNTYPED_NAME || g_untyped < 0) return 42;
    const auto untyped = static_cast<std::uint32_t>(g_untyped);
    std::memcpy(info, &untyped, sizeof untyped);
    return 0;
}

// An object whose name gives no type (a file without an extension) is read
// only in a format identified by its content: never in the fallback format,
// even though the worker sets it.
TEST(Kit, ObjectWhoseNameGivesNoTypeGetsNoFallback) {
    const std::string program = std::string("\x7F" "ELF\2\1\1\0\0\0\0\0\0\0\0\0", 16) + fixtures::junk(4096, 5) +
                                std::string("\0printf usage text\0", 19);
    const std::string script = "#!/bin/sh\necho hello\n";
    struct Case {
        const char* name;
        const std::string& content;
        std::int32_t untyped;
        std::int32_t result;
        const char* text;
    };
    const Case cases[] = {
        {"untyped program", program, 1, DA_ERR_UNKNOWN_FORMAT, nullptr},
        {"untyped script", script, 1, DA_OK, "#!/bin/sh\r\necho hello\r\n"},
        {"typed program", program, 0, DA_OK, "printf usage text\r\n"},
        {"no answer", program, -1, DA_OK, "printf usage text\r\n"},
    };
    for (const Case& c : cases) {
        g_untyped = c.untyped;
        MemoryIo io(c.content);
        io.header.getInfo = answer_untyped;
        DAHANDLE document;
        ASSERT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0), DA_OK) << c.name;
        const std::uint16_t fallback = DA_FORMAT_STRINGS;
        ASSERT_EQ(DASetOption(document, DA_OPTION_FALLBACK_FORMAT, &fallback, 2), DA_OK) << c.name;
        TAHANDLE text = DA_INVALID_HANDLE;
        EXPECT_EQ(TAOpenText(document, &text), c.result) << c.name;
        if (c.text) {
            unsigned char buffer[65520];
            std::uint32_t count = 0;
            EXPECT_EQ(TAReadFirst(text, buffer, sizeof buffer, &count), TA_LAST_PIECE) << c.name;
            EXPECT_NE(std::string(reinterpret_cast<char*>(buffer), count).find(c.text), std::string::npos) << c.name;
        }
        EXPECT_EQ(DACloseDocument(document), DA_OK);
    }
    g_untyped = -1;
}

TEST(Kit, LongTextArrivesWholeInPiecesThatFitTheBuffer) {
    const std::string text = numbered_lines(20000);  // about 560 KB
    for (std::uint32_t piece : {65520u - 100u, 65520u, 4096u, 1u << 20}) {
        MemoryIo io(text);
        io.max_slice = 7777;  // the object delivers short reads
        DAHANDLE document;
        TAHANDLE handle;
        ASSERT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0), DA_OK);
        ASSERT_EQ(TAOpenText(document, &handle), DA_OK);
        std::string buffer(piece + 16, '\x55'), joined;
        std::int32_t result = DA_OK;
        for (bool first = true; result == DA_OK; first = false) {
            std::uint32_t count = 0;
            auto* data = reinterpret_cast<unsigned char*>(buffer.data());
            result = first ? TAReadFirst(handle, data, piece, &count) : TAReadNext(handle, data, piece, &count);
            ASSERT_TRUE(result == DA_OK || result == TA_LAST_PIECE) << result;
            ASSERT_LE(count, piece);
            ASSERT_EQ(buffer.substr(piece), std::string(16, '\x55'));  // nothing written past the size
            if (result == DA_OK) {
                ASSERT_EQ(count, piece);
            }
            joined.append(buffer, 0, count);
        }
        EXPECT_EQ(joined, crlf(text)) << piece;
        // After the last piece: more of the same answer; the first read starts over.
        std::uint32_t count = 1;
        unsigned char byte;
        EXPECT_EQ(TAReadNext(handle, &byte, 1, &count), TA_LAST_PIECE);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(TAReadFirst(handle, &byte, 1, &count), DA_OK);
        EXPECT_EQ(byte, 'l');
        TACloseText(handle);
        DACloseDocument(document);
    }
}

TEST(Kit, ReadArguments) {
    MemoryIo io("abc");
    DAHANDLE document;
    TAHANDLE text;
    ASSERT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0), DA_OK);
    ASSERT_EQ(TAOpenText(document, &text), DA_OK);
    unsigned char buffer[4];
    std::uint32_t count = 9;
    EXPECT_EQ(TAReadFirst(text, buffer, sizeof buffer, nullptr), DA_ERR_BAD_ARGUMENT);
    EXPECT_EQ(TAReadFirst(text, nullptr, sizeof buffer, &count), DA_ERR_BAD_ARGUMENT);
    // No room: nothing delivered, the text goes on.
    EXPECT_EQ(TAReadFirst(text, buffer, 0, &count), DA_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(TAReadNext(text, buffer, sizeof buffer, &count), TA_LAST_PIECE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "abc");
    DACloseDocument(document);
}

TEST(Kit, EmptyObjectGivesAnEmptyLastPiece) {
    auto converted = convert_memory("");
    EXPECT_EQ(converted.result, DA_OK);
    EXPECT_EQ(converted.text, "");
    EXPECT_EQ(converted.pieces, 1);
}

TEST(Kit, DocumentsAreIndependent) {
    MemoryIo first("first document"), second("<html><title>second</title></html>");
    DAHANDLE a, b;
    TAHANDLE ta, tb;
    ASSERT_EQ(DAOpenDocument(&a, DA_SPEC_REDIRECT, &first, 0), DA_OK);
    ASSERT_EQ(DAOpenDocument(&b, DA_SPEC_REDIRECT, &second, 0), DA_OK);
    ASSERT_EQ(TAOpenText(b, &tb), DA_OK);
    ASSERT_EQ(TAOpenText(a, &ta), DA_OK);
    unsigned char buffer[64];
    std::uint32_t count;
    ASSERT_EQ(TAReadFirst(tb, buffer, sizeof buffer, &count), TA_LAST_PIECE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "second\r\n");
    ASSERT_EQ(TAReadFirst(ta, buffer, sizeof buffer, &count), TA_LAST_PIECE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "first document");
    DACloseDocument(a);
    DACloseDocument(b);
    EXPECT_EQ(first.closes + second.closes, 2);
}

// At exit the worker unloads the agents before DADeInit: the kit must not
// call into an object left open.
TEST(Kit, DeInitFreesOpenDocumentsWithoutClosingTheirObjects) {
    MemoryIo io("left open");
    ASSERT_EQ(DAInit(), DA_OK);
    DAHANDLE document;
    ASSERT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &io, 0), DA_OK);
    ASSERT_EQ(DADeInit(), DA_OK);  // still initialised once
    ASSERT_EQ(DACloseDocument(document), DA_OK);
    EXPECT_EQ(io.closes, 1);

    MemoryIo other("left open");
    ASSERT_EQ(DADeInit(), DA_OK);
    ASSERT_EQ(DAInit(), DA_OK);
    ASSERT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, &other, 0), DA_OK);
    ASSERT_EQ(DADeInit(), DA_OK);
    ASSERT_EQ(DAInit(), DA_OK);
    EXPECT_EQ(other.closes, 0);
    EXPECT_EQ(DACloseDocument(document), DA_ERR_BAD_HANDLE);
}

// An object larger than the input limit: text formats are converted from
// their first DA_MAX_INPUT bytes (and their text cut at DA_MAX_TEXT);
// formats that need the whole file are refused.
TEST(Kit, LimitsOfInputAndText) {
    std::string words(DA_MAX_INPUT + 100, 'w');
    for (std::size_t i = 7; i < words.size(); i += 8) words[i] = ' ';
    auto text = convert_memory(words);
    EXPECT_EQ(text.result, DA_OK);
    EXPECT_EQ(text.text.size(), DA_MAX_TEXT);
    EXPECT_EQ(text.text.substr(0, 16), "wwwwwww wwwwwww ");

    std::string pdf = convkit_testkit::make_pdf({{"x"}});
    pdf.resize(DA_MAX_INPUT + 1, ' ');
    EXPECT_EQ(convert_memory(pdf).result, DA_ERR_TOO_LARGE);
    pdf.resize(DA_MAX_INPUT);  // exactly at the limit: whole
    EXPECT_EQ(convert_memory(pdf).result, DA_OK);
}

}  // namespace
