// Calling a loaded agent as its hosts do, for the agents' tests: the
// enumeration with its growing object buffer, and the attributes of an
// object with their buffer protocol.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ksd_agent.h"
#include "ksd_agntload.h"

namespace agenttest {

// Registers an agent under "Agents\<name>" (its library, type, enabled) and
// loads it into a new table; the agent's entries, or null (with a test
// failure) when it does not load.
AGENT_VECTORS* load_agent(const std::string& name, const std::string& dll, std::uint32_t type,
                          std::unique_ptr<CAgent>* table);

struct FreeHandle {
    void operator()(OBJECT_HANDLE* handle) const { std::free(handle); }
};
using HandlePtr = std::unique_ptr<OBJECT_HANDLE, FreeHandle>;

// An object handle holding `data` (every byte, zeros included).
HandlePtr make_handle(const std::string& data);

// The data of every object of a root, growing the buffer on 122 from
// `initial` bytes; checks that the enumeration ends with 18 and closes.
std::vector<std::string> enumerate(const AGENT_VECTORS& agent, const std::string& rootKey,
                                   std::uint32_t initial = 256);

// The attributes of an object as name/value texts, and its date; none when
// it does not open.
std::vector<std::string> attributes(const AGENT_VECTORS& agent, const OBJECT_HANDLE* handle,
                                    std::int32_t* date = nullptr);

}  // namespace agenttest
