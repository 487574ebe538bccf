#include "file_agent_fixture.h"

#include <cstring>

#include "ksd_cmn.h"

HandlePtr file_handle(const std::string& path) {
    HandlePtr handle(static_cast<OBJECT_HANDLE*>(std::malloc(sizeof(OBJECT_HANDLE) + path.size() + 1)));
    handle->length = static_cast<std::uint32_t>(path.size() + 1);
    std::memcpy(handle->data, path.c_str(), path.size() + 1);
    return handle;
}

std::string FileAgentTest::agent_key() { return AgentsKeyPath() + "\\File"; }

void FileAgentTest::SetUp() {
    setenv("ORVANE_MSGBOX_RECORD", home_.path("boxes").c_str(), 1);
    const std::string key = agent_key();
    ASSERT_TRUE(SetRegValue(key.c_str(), "DLL", std::string("ksd_file")));
    ASSERT_TRUE(SetRegValue(key.c_str(), "Type", std::uint32_t{0}));
    ASSERT_TRUE(SetRegValue(key.c_str(), "Enable", std::uint32_t{1}));
    ASSERT_TRUE(SetRegValue(key.c_str(), "NextRoot", std::uint32_t{1}));
    agents_ = std::make_unique<CAgent>();
    ASSERT_EQ(agents_->Load(0), 1) << testsupport::read_file(home_.path("boxes"));
    agent_ = agents_->entries[0].vectors;
}

void FileAgentTest::TearDown() {
    agents_.reset();
    unsetenv("ORVANE_MSGBOX_RECORD");
}

std::string FileAgentTest::add_root(const std::string& path) {
    std::string key;
    EXPECT_EQ(CreateNextRootKey(agent_key().c_str(), path, key), 1);
    return key;
}

void FileAgentTest::set_extensions(const std::vector<std::string>& indexed) {
    for (const std::string& extension : indexed)
        ASSERT_TRUE(SetRegValue((agent_key() + "\\IndexedExtensions").c_str(), extension.c_str(), std::uint32_t{1}));
}

void FileAgentTest::set_flag(const char* name, std::uint32_t value) {
    ASSERT_TRUE(SetRegValue(agent_key().c_str(), name, value));
}

std::vector<std::string> FileAgentTest::enumerate(const std::string& rootKey, std::uint32_t initial) {
    std::vector<std::string> found;
    std::vector<unsigned char> storage(sizeof(OBJECT_HANDLE) + initial);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    auto call = [&](auto&& next) {
        object->length = static_cast<std::uint32_t>(storage.size() - sizeof(OBJECT_HANDLE));
        std::uint32_t result = next();
        while (result == 122) {
            storage.resize(sizeof(OBJECT_HANDLE) + object->length);
            object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
            object->length = static_cast<std::uint32_t>(storage.size() - sizeof(OBJECT_HANDLE));
            result = next();
        }
        return result;
    };
    FINDHANDLE find = 0;
    std::uint32_t result = call([&] { return agent_->findFirstObjectHandle(rootKey.c_str(), &find, object); });
    if (result != 0) {
        EXPECT_EQ(find, AGENT_INVALID_HANDLE);
        return found;
    }
    while (result == 0) {
        EXPECT_EQ(object->data[object->length - 1], 0);
        found.emplace_back(reinterpret_cast<const char*>(object->data), object->length - 1);
        result = call([&] { return agent_->findNextObjectHandle(find, object); });
    }
    EXPECT_EQ(result, 18u);
    EXPECT_EQ(agent_->closeFindObjectHandle(find), 0u);
    return found;
}

std::vector<std::string> FileAgentTest::attributes(const std::string& path, std::int32_t* date) {
    std::vector<std::string> texts;
    OBJHANDLE object = 0;
    const HandlePtr handle = file_handle(path);
    EXPECT_EQ(agent_->read.openObject(&object, handle.get()), 0) << path;
    if (object == AGENT_INVALID_HANDLE) return texts;
    std::int32_t when = -1;
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(agent_->read.readObjectAttributes(object, &when, nullptr, 0, &needed, &count), AGENT_ATTR_BUFFER_SMALL);
    std::vector<unsigned char> buffer(needed);
    EXPECT_EQ(agent_->read.readObjectAttributes(object, &when, buffer.data(), needed, &needed, &count), 0);
    EXPECT_TRUE(ReadAgentTextBuffer(buffer.data(), needed, 2 * count, &texts));
    EXPECT_EQ(agent_->read.closeObject(object), 0);
    if (date) *date = when;
    return texts;
}
