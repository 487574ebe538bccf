#include "test_agent_setup.h"

#include "ksd_agntload.h"
#include "ksd_cmn.h"

namespace pipeline_test {

std::string RegisterTestAgent(const std::string& directory, std::uint32_t type, const std::string& name) {
    const std::string key = AgentsKeyPath() + "\\" + name;
    SetRegValue(key.c_str(), "DLL", std::string(TCONV_TEST_AGENT));
    SetRegValue(key.c_str(), "Type", type);
    SetRegValue(key.c_str(), "Enable", std::uint32_t{1});
    SetRegValue(key.c_str(), "Name", std::string("Test Objects"));
    std::string root;
    CreateNextRootKey(key.c_str(), directory, root);
    return key;
}

}  // namespace pipeline_test
