// The object string, the attribute buffers and the redirected-input wrappers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ksd_agent.h"

namespace {

struct FreeHandle {
    void operator()(OBJECT_HANDLE* handle) const { std::free(handle); }
};
using HandlePtr = std::unique_ptr<OBJECT_HANDLE, FreeHandle>;

HandlePtr make_handle(const std::vector<unsigned char>& bytes) {
    HandlePtr handle(static_cast<OBJECT_HANDLE*>(std::malloc(sizeof(OBJECT_HANDLE) + bytes.size() + 1)));
    handle->length = static_cast<std::uint32_t>(bytes.size());
    if (!bytes.empty()) std::memcpy(handle->data, bytes.data(), bytes.size());
    return handle;
}

TEST(ObjectString, EncodesAgentIdLengthAndBytesAsUpperCaseHex) {
    const HandlePtr handle = make_handle({0x43, 0x3A, 0x5C, 0x61, 0x00});
    std::string text = "prefix:";
    ObjectToObjectString(3, handle.get(), text);
    EXPECT_EQ(text, "prefix:0300000005000000433A5C6100");
}

TEST(ObjectString, RoundTripsHighBytesLengthsAndEmptyHandles) {
    struct Case {
        std::uint32_t agent;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> twoHundred(200);
    for (std::size_t i = 0; i < twoHundred.size(); ++i) twoHundred[i] = static_cast<unsigned char>(0xA0 + i % 0x60);
    const Case cases[] = {
        {0, {}},
        {0xFFFFFFFF, {0xA0, 0xFF, 0x00, 0xC8}},
        {10000, twoHundred},
        {0x12345678, {'/', 'h', 0xE9, 0x00}},
    };
    for (const Case& c : cases) {
        const HandlePtr handle = make_handle(c.bytes);
        std::string text;
        ObjectToObjectString(c.agent, handle.get(), text);
        EXPECT_EQ(text.size(), 16 + 2 * c.bytes.size());

        std::uint32_t agent = 0;
        OBJECT_HANDLE* raw = nullptr;
        ASSERT_EQ(ObjectStringToObject(text.c_str(), &agent, &raw), 1) << text;
        const HandlePtr decoded(raw);
        EXPECT_EQ(agent, c.agent);
        ASSERT_EQ(decoded->length, c.bytes.size());
        EXPECT_EQ(std::vector<unsigned char>(decoded->data, decoded->data + decoded->length), c.bytes);
    }
    std::string length200;
    ObjectToObjectString(1, make_handle(twoHundred).get(), length200);
    EXPECT_EQ(length200.substr(8, 8), "C8000000");
}

TEST(ObjectString, RejectsMalformedTextWithoutReadingPastIt) {
    const char* const cases[] = {
        "",
        "03000000",                          // no length field
        "030000000500000",                   // length field cut short
        "0300000005000000433A5C61",          // four of five data bytes
        "0300000005000000433A5C610",         // half a byte missing
        "03000000FFFFFFFF00",                // length far beyond the text
        "0300000002000000G100",              // not a hexadecimal digit
        "03000000 2000000AAAA",
        "030000000100000\xC8" "AA",
    };
    for (const char* text : cases) {
        // Each text in a buffer of exactly its size, so that any read past
        // the terminator is caught by the address sanitizer.
        const std::size_t size = std::strlen(text) + 1;
        std::unique_ptr<char[]> copy(new char[size]);
        std::memcpy(copy.get(), text, size);
        std::uint32_t agent = 7;
        OBJECT_HANDLE* handle = nullptr;
        EXPECT_EQ(ObjectStringToObject(copy.get(), &agent, &handle), 0) << text;
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(agent, 7u);
    }
    std::uint32_t agent = 0;
    OBJECT_HANDLE* handle = nullptr;
    EXPECT_EQ(ObjectStringToObject(nullptr, &agent, &handle), 0);
}

TEST(AgentTextBuffer, PointersAndTextsRoundTripAndSmallBuffersAreRefused) {
    const std::vector<std::string> texts = {"title", "Report", "author", "", "location", "/tmp/x"};
    const std::uint32_t needed = AgentTextBufferSize(texts);
    EXPECT_EQ(needed, 6 * sizeof(char*) + 6 + 7 + 7 + 1 + 9 + 7);

    std::vector<unsigned char> small(needed - 1, 0xEE);
    EXPECT_FALSE(WriteAgentTextBuffer(texts, small.data(), static_cast<std::uint32_t>(small.size())));
    EXPECT_EQ(small, std::vector<unsigned char>(needed - 1, 0xEE));

    // Written at an odd address: the pointer array need not be aligned.
    std::vector<unsigned char> storage(needed + 1);
    unsigned char* buffer = storage.data() + 1;
    ASSERT_TRUE(WriteAgentTextBuffer(texts, buffer, needed));
    std::vector<std::string> read;
    ASSERT_TRUE(ReadAgentTextBuffer(buffer, needed, 6, &read));
    EXPECT_EQ(read, texts);
    EXPECT_FALSE(ReadAgentTextBuffer(buffer, needed, 7, &read));
    EXPECT_FALSE(ReadAgentTextBuffer(buffer, needed - 1, 6, &read));  // last text loses its terminator
}

// A stand-in agent object: eight bytes "01234567", with calls counted.
struct FakeObject {
    std::uint32_t position = 0;
    int closes = 0;
};
FakeObject fake;
int openResult = 0;
OBJHANDLE openHandle = 1;

std::int32_t fakeOpen(OBJHANDLE* out, const OBJECT_HANDLE*) {
    *out = openHandle;
    return openResult;
}
std::int32_t fakeRead(OBJHANDLE object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    if (object != 1) return AGENT_BAD_HANDLE;
    const char* data = "01234567";
    *count = 0;
    while (*count < size && fake.position < 8) buffer[(*count)++] = data[fake.position++];
    return *count ? 0 : AGENT_END_OF_DATA;
}
std::int32_t fakeAttributes(OBJHANDLE, std::int32_t* date, unsigned char*, std::uint32_t, std::uint32_t* needed,
                            std::uint32_t*) {
    *date = 86400;
    *needed = 99;
    return AGENT_ATTR_BUFFER_SMALL;
}
std::int32_t fakeSeek(OBJHANDLE, std::uint16_t, std::int32_t offset) {
    fake.position = static_cast<std::uint32_t>(offset);
    return 0;
}
std::int32_t fakeTell(OBJHANDLE, std::uint32_t* position) {
    *position = fake.position;
    return 0;
}
std::int32_t fakeInfo(OBJHANDLE, std::uint32_t, void*) { return 42; }
std::int32_t fakeClose(OBJHANDLE) {
    ++fake.closes;
    return 0;
}

const READ_VECTORS kFakeVectors = {fakeOpen, fakeRead, fakeAttributes, fakeSeek, fakeTell, fakeInfo, fakeClose};

TEST(RedirectedInput, WrapsTheAgentsReadEntries) {
    fake = {};
    openResult = 0;
    openHandle = 1;
    const HandlePtr handle = make_handle({0});
    const std::intptr_t io = rIoConnect(handle.get(), &kFakeVectors);
    ASSERT_NE(io, AGENT_INVALID_HANDLE);
    auto* record = reinterpret_cast<RIO_OBJECT*>(io);
    EXPECT_EQ(record->tag, RIO_OBJECT_TAG);
    EXPECT_EQ(record->object, 1);
    EXPECT_EQ(record->header.write, nullptr);
    EXPECT_EQ(record->header.open, nullptr);

    // Through the kit header, as the kit calls them.
    unsigned char buffer[5];
    std::uint32_t count = 0;
    EXPECT_EQ(record->header.seek(record, 0, 6), 0);
    EXPECT_EQ(record->header.read(record, buffer, 5, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(record->header.read(record, buffer, 5, &count), AGENT_END_OF_DATA);
    std::uint32_t position = 0;
    EXPECT_EQ(record->header.tell(record, &position), 0);
    EXPECT_EQ(position, 8u);
    EXPECT_EQ(record->header.getInfo(record, 1, nullptr), 42);
    std::int32_t date = 0;
    std::uint32_t needed = 0;
    EXPECT_EQ(rIoReadObjectAttributes(record, &date, nullptr, 0, &needed, &count), AGENT_ATTR_BUFFER_SMALL);
    EXPECT_EQ(needed, 99u);
    EXPECT_EQ(record->header.close(record), 0);
    EXPECT_EQ(fake.closes, 1);
}

TEST(RedirectedInput, RefusesRecordsWithoutTheLiveTag) {
    RIO_OBJECT stale{};
    stale.tag = RIO_OBJECT_TAG ^ 1;
    stale.vectors = &kFakeVectors;
    stale.object = 1;
    unsigned char buffer[4];
    std::uint32_t count = 0;
    std::uint32_t position = 0;
    std::int32_t date = 0;
    EXPECT_EQ(rIoReadObject(&stale, buffer, 4, &count), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoReadObjectAttributes(&stale, &date, buffer, 4, &count, &count), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoSeekObject(&stale, 0, 0), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoTellObject(&stale, &position), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoGetInfoObject(&stale, 0, nullptr), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoCloseObject(&stale), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoReadObject(nullptr, buffer, 4, &count), AGENT_BAD_HANDLE);
}

TEST(RedirectedInput, ConnectFailsWhenTheAgentCannotOpen) {
    const HandlePtr handle = make_handle({0});
    struct Case {
        int result;
        OBJHANDLE object;
    };
    for (const Case c : {Case{6, AGENT_INVALID_HANDLE}, Case{6, 1}, Case{0, AGENT_INVALID_HANDLE}}) {
        openResult = c.result;
        openHandle = c.object;
        EXPECT_EQ(rIoConnect(handle.get(), &kFakeVectors), AGENT_INVALID_HANDLE);
    }
    openResult = 0;
    openHandle = 1;
}

TEST(RedirectedInput, EmptyEntriesOfTheAgentAreNeverCalled) {
    const HandlePtr handle = make_handle({0});
    for (READ_VECTORS incomplete : {READ_VECTORS{nullptr, fakeRead, fakeAttributes, fakeSeek, fakeTell, fakeInfo, fakeClose},
                                    READ_VECTORS{fakeOpen, fakeRead, fakeAttributes, fakeSeek, fakeTell, fakeInfo, nullptr}})
        EXPECT_EQ(rIoConnect(handle.get(), &incomplete), AGENT_INVALID_HANDLE);

    fake = {};
    const READ_VECTORS openAndClose = {fakeOpen, nullptr, nullptr, nullptr, nullptr, nullptr, fakeClose};
    const std::intptr_t io = rIoConnect(handle.get(), &openAndClose);
    ASSERT_NE(io, AGENT_INVALID_HANDLE);
    void* record = reinterpret_cast<void*>(io);
    unsigned char buffer[4];
    std::uint32_t count = 0;
    std::int32_t date = 0;
    EXPECT_EQ(rIoReadObject(record, buffer, 4, &count), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoReadObjectAttributes(record, &date, buffer, 4, &count, &count), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoSeekObject(record, 0, 0), AGENT_BAD_HANDLE);
    EXPECT_EQ(rIoTellObject(record, &count), AGENT_BAD_HANDLE);
    EXPECT_NE(rIoGetInfoObject(record, 0, nullptr), 0);
    EXPECT_EQ(rIoCloseObject(record), 0);
    EXPECT_EQ(fake.closes, 1);
}

}  // namespace
