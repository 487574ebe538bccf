#include "file_agent_fixture.h"

#include "ksd_cmn.h"

HandlePtr file_handle(const std::string& path) { return agenttest::make_handle(path + std::string(1, '\0')); }

std::string FileAgentTest::agent_key() { return AgentsKeyPath() + "\\File"; }

void FileAgentTest::SetUp() {
    setenv("ORVANE_MSGBOX_RECORD", home_.path("boxes").c_str(), 1);
    agent_ = agenttest::load_agent("File", "ksd_file", 0, &agents_);
    ASSERT_NE(agent_, nullptr) << testsupport::read_file(home_.path("boxes"));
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
    for (const std::string& data : agenttest::enumerate(*agent_, rootKey, initial)) {
        EXPECT_TRUE(!data.empty() && data.back() == '\0');
        found.push_back(data.substr(0, data.size() - 1));
    }
    return found;
}

std::vector<std::string> FileAgentTest::attributes(const std::string& path, std::int32_t* date) {
    return agenttest::attributes(*agent_, file_handle(path).get(), date);
}
