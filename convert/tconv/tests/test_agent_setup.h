// Registers the test agent (test_agent.cpp) in the settings store for tests
// that run the conversion pipeline.
#pragma once

#include <cstdint>
#include <string>

namespace pipeline_test {

// Registers the test agent under "Agents\<name>" with the type given,
// enabled, and `directory` as its one root. Returns the agent's key path.
std::string RegisterTestAgent(const std::string& directory, std::uint32_t type = 7,
                              const std::string& name = "Test");

}  // namespace pipeline_test
