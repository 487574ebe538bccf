// Tests that need agents: registering an agent library in the test's
// settings home, object strings for the test agent (test_agent.cpp), a
// stand-in for the programs the system starts, and a test language.
#pragma once

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "ksd_agent.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"

namespace testsupport {

// Paths of the test agent plug-in and of the stand-in program that records
// its arguments (record_args.cpp), set by the build.
inline std::string test_agent_path() { return ORVANE_TEST_AGENT; }
// An agent that leaves entries of its table empty, as a third-party one may:
// it offers none but getDebug, setDebug and deinitAgent, and none at all
// with TEST_AGENT_EMPTY_TABLE set (common/tests/agents/test_agent.cpp).
inline std::string bare_agent_path() { return ORVANE_BARE_AGENT; }
inline std::string record_args_path() { return ORVANE_RECORD_ARGS; }

// Makes "XX" the installation language of processes started from now on:
// the settings value, and the folder of the test language libraries
// (test_language.cpp) on the loader's path.
inline void use_test_language() {
    SetRegValue(KSD_ROOT_KEY, "Language", std::string("XX"));
    const std::string folder = record_args_path().substr(0, record_args_path().rfind('/'));
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
}

inline void register_agent(const std::string& keyName, std::uint32_t type, const std::string& library,
                           std::uint32_t enable = 1) {
    const std::string key = AgentsKeyPath() + "\\" + keyName;
    SetRegValue(key.c_str(), "DLL", library);
    SetRegValue(key.c_str(), "Type", type);
    SetRegValue(key.c_str(), "Enable", enable);
    SetRegValue(key.c_str(), "Name", keyName);
}

// The object string of an object handle whose data are `text` and a 0 byte.
inline std::string object_string(std::uint32_t type, std::string_view text) {
    std::vector<unsigned char> storage(sizeof(std::uint32_t) + text.size() + 1);
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(storage.data());
    object->length = static_cast<std::uint32_t>(text.size() + 1);
    std::copy(text.begin(), text.end(), object->data);
    object->data[text.size()] = 0;
    std::string result;
    ObjectToObjectString(type, object, result);
    return result;
}

// Waits up to a minute for what another process or thread does; true once
// `condition` holds.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 6000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace testsupport
