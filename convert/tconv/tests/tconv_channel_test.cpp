/*
 * Tests the shared conversion block from three sides: the byte offsets its setters write, the
 * change of an agent's pointer-based attribute answer into offsets and back, and the passing of
 * commands between this process and the peer program over the command and response events. The
 * block tests work on plain vectors, often filled with a sentinel byte so that stray or missing
 * writes show. The channel tests write a command into the block, set the command event and wait on
 * the response event. Each expected result follows from the peer's fixed rules, so a matching
 * value shows that the bytes crossed between the processes.
 */
#include "tconv_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/process.h"
#include "temp_home.h"

namespace {

// Assembles a little-endian 32-bit value from four bytes, whatever the host order; bytes D4 C3 B2
// A1 give 0xA1B2C3D4. The top byte is widened to uint32 before its shift, because an unsigned char
// is promoted to int and 0xA1 << 24 would not fit in a signed int.
std::uint32_t field(const std::vector<unsigned char>& block, std::size_t offset) {
    return block[offset] | block[offset + 1] << 8 | block[offset + 2] << 16 | std::uint32_t{block[offset + 3]} << 24;
}

// Builds an object handle as the block expects it: a 4-byte length in host order, then the data
// with no terminator added. For example, "abc" gives the length 3 followed by 'a' 'b' 'c'. A
// terminator is only carried when the caller puts it in the string, as in
// std::string("C:/a.txt\0", 9).
std::vector<unsigned char> handle_bytes(const std::string& data) {
    std::vector<unsigned char> bytes(4 + data.size());
    const auto length = static_cast<std::uint32_t>(data.size());
    std::memcpy(bytes.data(), &length, 4);
    std::memcpy(bytes.data() + 4, data.data(), data.size());
    return bytes;
}

// The returned pointer aims into the vector's storage, so the vector must outlive every use of it.
const OBJECT_HANDLE* as_handle(const std::vector<unsigned char>& bytes) {
    return reinterpret_cast<const OBJECT_HANDLE*>(bytes.data());
}

TEST(TConvBlockTest, FieldsLieAtTheirOffsetsLittleEndian) {
    struct Case {
        const char* what;
        std::function<void(TConvBlock&)> write;
        std::size_t offset;
        std::uint32_t value;
    };
    const auto handle = handle_bytes(std::string("C:/a.txt\0", 9));
    // The cases together show which fields share an offset across commands. Offset 0 holds the
    // command. Offset 4 holds the agent type, the attribute result or the kept count. Offset 8
    // holds the open result, the date or the read result. Offset 12 holds the handle length, the
    // attribute count or the read count. Offset 16 holds the attribute byte count. Negative values
    // are stored in two's complement, so -11 reads back as 0xFFFFFFF5.
    const std::vector<Case> cases = {
        {"open command", [&](TConvBlock& b) { b.set_open(0x01020304, as_handle(handle)); }, 0, TCONV_CMD_OPEN},
        {"open agent type", [&](TConvBlock& b) { b.set_open(0x01020304, as_handle(handle)); }, 4, 0x01020304},
        {"open handle length", [&](TConvBlock& b) { b.set_open(1, as_handle(handle)); }, 12, 9},
        {"open result", [](TConvBlock& b) { b.set_open_result(0xA1B2C3D4); }, 8, 0xA1B2C3D4},
        {"attribute result", [](TConvBlock& b) { b.set_attributes_result(-11); }, 4, 0xFFFFFFF5},
        {"date", [](TConvBlock& b) { b.set_date(-2); }, 8, 0xFFFFFFFE},
        {"attribute count", [](TConvBlock& b) { b.set_attribute_count(7); }, 12, 7},
        {"attribute bytes", [](TConvBlock& b) { b.set_attribute_bytes(0xFFEC); }, 16, 0xFFEC},
        {"read command", [](TConvBlock& b) { b.set_read(100); }, 0, TCONV_CMD_READ},
        {"read kept", [](TConvBlock& b) { b.set_read(100); }, 4, 100},
        {"read result", [](TConvBlock& b) { b.set_read_result(TCONV_READ_LAST); }, 8, 0x1F},
        {"read count", [](TConvBlock& b) { b.set_read_count(65420); }, 12, 65420},
    };
    for (const Case& c : cases) {
        // A fresh block per case, filled with 0xEE, so a setter that writes fewer than all four
        // bytes of its field leaves a sentinel byte and changes the value read back.
        std::vector<unsigned char> memory(TCONV_BLOCK_SIZE, 0xEE);
        TConvBlock block(memory.data());
        c.write(block);
        EXPECT_EQ(field(memory, c.offset), c.value) << c.what;
    }
}

TEST(TConvBlockTest, OpenCarriesTheHandleFromOffsetTwelve) {
    std::vector<unsigned char> memory(TCONV_BLOCK_SIZE);
    TConvBlock block(memory.data());
    const auto handle = handle_bytes(std::string("C:/a.txt\0", 9));
    ASSERT_TRUE(block.set_open(3, as_handle(handle)));
    // The handle is copied verbatim from offset 12, with its length word first and its data right
    // after it.
    EXPECT_EQ(0, std::memcmp(memory.data() + 12, handle.data(), handle.size()));
    // open_object hands back a pointer into the block itself, not into a copy.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(block.open_object()), memory.data() + 12);
    EXPECT_EQ(block.open_result(), 0u);
}

TEST(TConvBlockTest, HandleDataMayFillTheBlockToItsLastByteButNoFurther) {
    std::vector<unsigned char> memory(TCONV_BLOCK_SIZE);
    TConvBlock block(memory.data());
    // With the handle starting at offset 12, its 4-byte length word and TCONV_HANDLE_MAX data
    // bytes reach exactly the last byte of the block, which is what memory.back() checks.
    const auto fits = handle_bytes(std::string(TCONV_HANDLE_MAX, 'x'));
    ASSERT_TRUE(block.set_open(1, as_handle(fits)));
    EXPECT_EQ(memory.back(), 'x');

    std::vector<unsigned char> untouched(TCONV_BLOCK_SIZE, 0x5A);
    TConvBlock other(untouched.data());
    // One byte more must be refused before anything is written; the 0x5A sentinel shows that not
    // even the command or the agent type was set.
    const auto too_long = handle_bytes(std::string(TCONV_HANDLE_MAX + 1, 'y'));
    EXPECT_FALSE(other.set_open(1, as_handle(too_long)));
    EXPECT_EQ(untouched, std::vector<unsigned char>(TCONV_BLOCK_SIZE, 0x5A));
}

TEST(TConvBlockTest, AHandleLengthBeyondTheBlockIsNotHandedOut) {
    std::vector<unsigned char> memory(TCONV_BLOCK_SIZE);
    TConvBlock block(memory.data());
    const auto handle = handle_bytes("abc");
    block.set_open(1, as_handle(handle));
    // Rewrites the low two length bytes in place. The high bytes are still 0 from the length 3, so
    // the stored length becomes 0xFFF1, far larger than the block can hold.
    memory[12] = 0xF1;
    memory[13] = 0xFF;
    EXPECT_EQ(block.open_object(), nullptr);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// An answer laid out as an agent writes it: pointer pairs, then the strings.
struct AgentAnswer {
    // Pointer-aligned so that the pointer table at the start can be stored and read as real
    // pointers.
    alignas(void*) unsigned char bytes[TCONV_ATTRIBUTE_AREA_SIZE];
    std::uint32_t used = 0;

    // The table holds two pointer slots per pair (name, then value), and the strings follow it
    // back to back, each with its NUL. The pointers are absolute addresses into bytes, so the
    // object must not be copied or moved once built. On 8-byte pointers, {"title","x"} gives a
    // table of 16 bytes, "title" at 16, "x" at 22, and used = 24.
    explicit AgentAnswer(const Pairs& attributes) {
        const std::size_t table = 2 * sizeof(char*) * attributes.size();
        std::size_t at = table;
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            for (int side = 0; side < 2; ++side) {
                const std::string& text = side == 0 ? attributes[i].first : attributes[i].second;
                const char* pointer = reinterpret_cast<const char*>(bytes + at);
                std::memcpy(bytes + (2 * i + side) * sizeof(char*), &pointer, sizeof pointer);
                std::memcpy(bytes + at, text.c_str(), text.size() + 1);
                at += text.size() + 1;
            }
        }
        used = static_cast<std::uint32_t>(at);
    }
};

TEST(TConvAttributesTest, PointersBecomeOffsetsThatPointIntoTheIndexersCopy) {
    AgentAnswer answer(Pairs{{"title", "Report"}, {"location", "/home/u/r.txt"}, {"author", ""}});
    std::vector<unsigned char> block(TCONV_BLOCK_SIZE);
    TConvBlock view(block.data());
    // Packing rewrites each pointer as a 32-bit offset from the start of the attribute area; the
    // test reads the first table entry at block offset 20, where the area starts.
    ASSERT_TRUE(tconv_pack_attributes(answer.bytes, answer.used, 3, view.attribute_area()));

    // The table holds 32-bit offsets from the start of the area.
    const std::uint32_t first_name = field(block, 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.attribute_area() + first_name)), "title");

    // Copying the area and then zeroing the block proves that the pointers rebuilt below point
    // into the copy and depend on nothing left in the block.
    std::vector<unsigned char> copy(view.attribute_area(), view.attribute_area() + answer.used);
    std::fill(block.begin(), block.end(), 0);
    std::vector<TConvAttribute> attributes;
    // An empty value ("author" -> "") must survive as an empty string rather than be dropped.
    ASSERT_TRUE(tconv_offsets_to_attributes(copy.data(), answer.used, 3, &attributes));
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_STREQ(attributes[0].name, "title");
    EXPECT_STREQ(attributes[0].value, "Report");
    EXPECT_STREQ(attributes[1].value, "/home/u/r.txt");
    EXPECT_STREQ(attributes[2].name, "author");
    EXPECT_STREQ(attributes[2].value, "");
    for (const TConvAttribute& a : attributes) {
        EXPECT_GE(reinterpret_cast<const unsigned char*>(a.name), copy.data());
        EXPECT_LT(reinterpret_cast<const unsigned char*>(a.value), copy.data() + copy.size());
    }
}

TEST(TConvAttributesTest, APointerOutsideTheAnswerIsRefused) {
    AgentAnswer answer(Pairs{{"title", "x"}});
    const char* outside = "elsewhere";
    // Replaces the value pointer with the address of a literal that lies outside the answer
    // buffer.
    std::memcpy(answer.bytes + sizeof(char*), &outside, sizeof outside);
    std::vector<unsigned char> area(TCONV_ATTRIBUTE_AREA_SIZE, 0x77);
    EXPECT_FALSE(tconv_pack_attributes(answer.bytes, answer.used, 1, area.data()));
    // The 0x77 sentinel at byte 0 shows that a refused answer leaves the area unwritten, not half
    // packed.
    EXPECT_EQ(area[0], 0x77);
}

TEST(TConvAttributesTest, MalformedAreasFromTheWorkerAreRefused) {
    struct Case {
        const char* what;
        std::vector<unsigned char> area;
        std::uint32_t count;
    };
    // One pair (name at 8, value at 10) followed by "a\0b\0".
    const std::vector<unsigned char> good = {8, 0, 0, 0, 10, 0, 0, 0, 'a', 0, 'b', 0};
    // Each case differs from the good area by a single byte. Setting byte 4 to 12 makes the value
    // offset equal to the area size. Byte 3 set to 0x80 makes the name offset 0x80000008. Byte 11
    // set to 'c' leaves the last string without its NUL. A count of 2 needs a 16-byte table in a
    // 12-byte area.
    auto with = [&](std::size_t at, unsigned char byte) {
        auto copy = good;
        copy[at] = byte;
        return copy;
    };
    const std::vector<Case> cases = {
        {"value offset past the area", with(4, 12), 1},
        {"name offset far outside", with(3, 0x80), 1},
        {"unterminated last string", with(11, 'c'), 1},
        {"more pairs than the area holds", good, 2},
    };
    std::vector<TConvAttribute> attributes;
    // The successful call leaves the vector filled, so each empty() check below shows that a
    // refusal also clears earlier output instead of leaving stale entries.
    ASSERT_TRUE(tconv_offsets_to_attributes(good.data(), static_cast<std::uint32_t>(good.size()), 1, &attributes));
    for (const Case& c : cases) {
        EXPECT_FALSE(tconv_offsets_to_attributes(c.area.data(), static_cast<std::uint32_t>(c.area.size()), c.count,
                                                 &attributes))
            << c.what;
        EXPECT_TRUE(attributes.empty()) << c.what;
    }
}

class TConvChannelTest : public ::testing::Test {
protected:
    // TCONV_CHANNEL_PEER names the peer program. A failed start is recorded with its error code,
    // and the null result lets the caller ASSERT on it.
    std::unique_ptr<plat::Process> start_peer() {
        std::uint32_t error = 0;
        auto peer = plat::spawn_program(TCONV_CHANNEL_PEER, {}, &error);
        EXPECT_TRUE(peer) << "cannot start the peer: " << error;
        return peer;
    }

    // Ten seconds matches the peer's own idle limit, after which it ends with code 3.
    bool answered(TConvChannel& channel) {
        return channel.response_event().wait(10000) == plat::NamedEvent::Wait::signaled;
    }

    // Gives each test its own data home; the channel of the other test shows that channels differ
    // between homes.
    testsupport::TempHome home_;
};

TEST_F(TConvChannelTest, CommandsAndResultsCrossBetweenProcesses) {
    auto channel = TConvChannel::open();
    ASSERT_TRUE(channel);
    auto peer = start_peer();
    ASSERT_TRUE(peer);
    TConvBlock block = channel->block();

    const auto handle = handle_bytes("\x01\x02\x03");
    // The peer answers with the agent type plus the sum of the handle bytes: 100 + 1 + 2 + 3 =
    // 106.
    block.set_open(100, as_handle(handle));
    channel->command_event().set();
    ASSERT_TRUE(answered(*channel));
    EXPECT_EQ(block.open_result(), 106u);

    block.set_command(TCONV_CMD_ATTRIBUTES);
    channel->command_event().set();
    ASSERT_TRUE(answered(*channel));
    EXPECT_EQ(block.date(), -7);
    std::vector<TConvAttribute> attributes;
    ASSERT_TRUE(tconv_offsets_to_attributes(block.attribute_area(), block.attribute_bytes(), block.attribute_count(),
                                            &attributes));
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_STREQ(attributes[0].value, "value");

    // Five kept bytes are placed first, and the peer must write its piece after them, at text_area
    // + read_kept, so the whole area reads "kept-piece".
    std::memcpy(block.text_area(), "kept-", 5);
    block.set_read(5);
    channel->command_event().set();
    ASSERT_TRUE(answered(*channel));
    EXPECT_EQ(block.read_result(), TCONV_READ_LAST);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.text_area()), 5 + block.read_count()), "kept-piece");

    block.set_command(TCONV_CMD_EXIT);
    channel->command_event().set();
    int code = -1;
    // EXIT gets no answer, so the test waits for the peer's end instead. The zero-time wait
    // afterwards checks that the response event was not set on the way out.
    ASSERT_TRUE(peer->wait(10000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(channel->response_event().wait(0), plat::NamedEvent::Wait::timeout);
}

TEST_F(TConvChannelTest, ChannelsOfTwoDataHomesNeverMeet) {
    auto channel = TConvChannel::open();
    ASSERT_TRUE(channel);
    // The peer starts while this second home exists, so it opens a different channel from the one
    // above, and a command set here must go unanswered.
    testsupport::TempHome other_home;
    auto peer = start_peer();
    ASSERT_TRUE(peer);

    channel->block().set_read(0);
    channel->command_event().set();
    EXPECT_EQ(channel->response_event().wait(1000), plat::NamedEvent::Wait::timeout);
    // The peer is killed rather than left to give up after ten seconds on its own.
    peer->kill();
    peer->wait(plat::INFINITE);
}

}  // namespace
