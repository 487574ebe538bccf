#include "agent_calls.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ksd_cmn.h"

namespace agenttest {

AGENT_VECTORS* load_agent(const std::string& name, const std::string& dll, std::uint32_t type,
                          std::unique_ptr<CAgent>* table) {
    const std::string key = AgentsKeyPath() + "\\" + name;
    EXPECT_TRUE(SetRegValue(key.c_str(), "DLL", dll));
    EXPECT_TRUE(SetRegValue(key.c_str(), "Type", type));
    EXPECT_TRUE(SetRegValue(key.c_str(), "Enable", std::uint32_t{1}));
    EXPECT_TRUE(SetRegValue(key.c_str(), "NextRoot", std::uint32_t{1}));
    *table = std::make_unique<CAgent>();
    if ((*table)->Load(type) != 1) {
        ADD_FAILURE() << "the agent " << dll << " does not load";
        return nullptr;
    }
    return (*table)->entries[0].vectors;
}

HandlePtr make_handle(const std::string& data) {
    HandlePtr handle(static_cast<OBJECT_HANDLE*>(std::malloc(sizeof(OBJECT_HANDLE) + data.size())));
    handle->length = static_cast<std::uint32_t>(data.size());
    std::memcpy(handle->data, data.data(), data.size());
    return handle;
}

std::vector<std::string> enumerate(const AGENT_VECTORS& agent, const std::string& rootKey, std::uint32_t initial) {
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
    std::uint32_t result = call([&] { return agent.findFirstObjectHandle(rootKey.c_str(), &find, object); });
    if (result != 0) {
        EXPECT_EQ(find, AGENT_INVALID_HANDLE);
        return found;
    }
    while (result == 0) {
        found.emplace_back(reinterpret_cast<const char*>(object->data), object->length);
        result = call([&] { return agent.findNextObjectHandle(find, object); });
    }
    EXPECT_EQ(result, 18u);
    EXPECT_EQ(agent.closeFindObjectHandle(find), 0u);
    return found;
}

std::vector<std::string> attributes(const AGENT_VECTORS& agent, const OBJECT_HANDLE* handle, std::int32_t* date) {
    std::vector<std::string> texts;
    OBJHANDLE object = 0;
    EXPECT_EQ(agent.read.openObject(&object, handle), 0);
    if (object == AGENT_INVALID_HANDLE) return texts;
    std::int32_t when = -1;
    std::uint32_t needed = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(agent.read.readObjectAttributes(object, &when, nullptr, 0, &needed, &count), AGENT_ATTR_BUFFER_SMALL);
    std::vector<unsigned char> buffer(needed);
    EXPECT_EQ(agent.read.readObjectAttributes(object, &when, buffer.data(), needed, &needed, &count), 0);
    EXPECT_TRUE(ReadAgentTextBuffer(buffer.data(), needed, 2 * count, &texts));
    EXPECT_EQ(agent.read.closeObject(object), 0);
    if (date) *date = when;
    return texts;
}

}  // namespace agenttest
