// The kit reading an agent object through the common library's rIo
// wrappers, as the conversion worker connects them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "convkit.h"
#include "ksd_agent.h"
#include "temp_home.h"

namespace {

// A small agent whose objects hold their content in the object handle.
struct AgentObject {
    std::uint32_t tag = AGENT_OBJECT_TAG;
    std::string content;
    std::size_t position = 0;
};

int closed = 0;
std::int32_t read_result = 0;  // non-zero: every read fails with it

AgentObject* live(OBJHANDLE object) {
    auto* record = reinterpret_cast<AgentObject*>(object);
    return record && record->tag == AGENT_OBJECT_TAG ? record : nullptr;
}

std::int32_t open_object(OBJHANDLE* object, const OBJECT_HANDLE* handle) {
    auto* record = new AgentObject;
    record->content.assign(reinterpret_cast<const char*>(handle->data), handle->length);
    *object = reinterpret_cast<OBJHANDLE>(record);
    return 0;
}

std::int32_t read_object(OBJHANDLE object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    AgentObject* record = live(object);
    *count = 0;
    if (!record) return AGENT_BAD_HANDLE;
    if (read_result) return read_result;
    std::size_t n = std::min<std::size_t>(size, record->content.size() - record->position);
    if (n == 0) return AGENT_END_OF_DATA;
    std::memcpy(buffer, record->content.data() + record->position, n);
    record->position += n;
    *count = static_cast<std::uint32_t>(n);
    return 0;
}

std::int32_t read_attributes(OBJHANDLE, std::int32_t*, unsigned char*, std::uint32_t, std::uint32_t*, std::uint32_t*) {
    return AGENT_READ_FAILED;
}
std::int32_t seek_object(OBJHANDLE, std::uint16_t, std::int32_t) { return 0; }
std::int32_t tell_object(OBJHANDLE, std::uint32_t* position) {
    *position = 0;
    return 0;
}
std::int32_t info_object(OBJHANDLE, std::uint32_t, void*) { return 42; }

std::int32_t close_object(OBJHANDLE object) {
    AgentObject* record = live(object);
    if (!record) return AGENT_BAD_HANDLE;
    record->tag = 0;
    delete record;
    ++closed;
    return 0;
}

const READ_VECTORS vectors = {open_object, read_object, read_attributes, seek_object,
                              tell_object, info_object, close_object};

std::vector<unsigned char> handle_of(const std::string& content) {
    std::vector<unsigned char> handle(sizeof(std::uint32_t) + content.size());
    auto length = static_cast<std::uint32_t>(content.size());
    std::memcpy(handle.data(), &length, sizeof length);
    std::memcpy(handle.data() + sizeof length, content.data(), content.size());
    return handle;
}

class RioTest : public ::testing::Test {
protected:
    void SetUp() override {
        closed = 0;
        read_result = 0;
        ASSERT_EQ(DAInit(), DA_OK);
    }
    void TearDown() override { DADeInit(); }

    testsupport::TempHome home_;
};

TEST_F(RioTest, ConvertsAnAgentObjectAndClosesItThroughTheAgent) {
    auto handle = handle_of("<html><title>Agent page</title><body>read through rIo</body></html>");
    std::intptr_t io = rIoConnect(reinterpret_cast<const OBJECT_HANDLE*>(handle.data()), &vectors);
    ASSERT_NE(io, AGENT_INVALID_HANDLE);
    DAHANDLE document;
    ASSERT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, reinterpret_cast<void*>(io), 0), DA_OK);
    std::uint16_t fallback = DA_FORMAT_STRINGS;
    ASSERT_EQ(DASetOption(document, DA_OPTION_FALLBACK_FORMAT, &fallback, 2), DA_OK);
    TAHANDLE text;
    ASSERT_EQ(TAOpenText(document, &text), DA_OK);
    unsigned char buffer[65520 - 100];
    std::uint32_t count = 0;
    ASSERT_EQ(TAReadFirst(text, buffer, sizeof buffer, &count), TA_LAST_PIECE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "Agent page\r\nread through rIo\r\n");
    EXPECT_EQ(TACloseText(text), DA_OK);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(DACloseDocument(document), DA_OK);
    EXPECT_EQ(closed, 1);
}

// The worker closes the object itself when the open fails.
TEST_F(RioTest, FailedOpenLeavesTheObjectToTheCaller) {
    auto handle = handle_of("unreadable");
    read_result = AGENT_READ_FAILED;
    std::intptr_t io = rIoConnect(reinterpret_cast<const OBJECT_HANDLE*>(handle.data()), &vectors);
    ASSERT_NE(io, AGENT_INVALID_HANDLE);
    DAHANDLE document;
    EXPECT_EQ(DAOpenDocument(&document, DA_SPEC_REDIRECT, reinterpret_cast<void*>(io), 0), DA_ERR_READ);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(rIoCloseObject(reinterpret_cast<void*>(io)), 0);
    EXPECT_EQ(closed, 1);
}

}  // namespace
