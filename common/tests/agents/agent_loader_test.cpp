// The agent registry and CAgent, with small plug-ins standing in for agents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "temp_home.h"

namespace {

const std::string kPlugins = TEST_PLUGIN_DIR;
const std::string kTestAgent = kPlugins + "/test_agent.so";
const std::string kNoInitAgent = kPlugins + "/no_init_agent.so";

std::string system_text(std::uint32_t code) {
    std::string text;
    GetSystemErrorString(static_cast<int>(code), &text);
    return text;
}

// Message box texts as the recorder escapes them.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

class AgentLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ORVANE_MSGBOX_RECORD", home_.path("boxes").c_str(), 1);
        setenv("TEST_AGENT_TRACE", home_.path("trace").c_str(), 1);
        ASSERT_TRUE(SetRegValue(AgentsKeyPath().c_str(), "NextType", std::uint32_t{5}));
    }
    void TearDown() override {
        for (const char* name : {"ORVANE_MSGBOX_RECORD", "TEST_AGENT_TRACE", "TEST_AGENT_INIT_RESULT",
                                 "TEST_AGENT_DEINIT_RESULT"})
            unsetenv(name);
    }

    std::string add_agent(const std::string& key, const std::string& dll, int enable,
                          std::optional<std::uint32_t> type, const std::string& name = "Stored Name") {
        const std::string path = AgentsKeyPath() + "\\" + key;
        if (!dll.empty()) {
            EXPECT_TRUE(SetRegValue(path.c_str(), "DLL", dll));
        }
        EXPECT_TRUE(SetRegValue(path.c_str(), "Enable", static_cast<std::uint32_t>(enable)));
        if (type) {
            EXPECT_TRUE(SetRegValue(path.c_str(), "Type", *type));
        }
        EXPECT_TRUE(SetRegValue(path.c_str(), "Name", name));
        return path;
    }

    std::vector<std::string> lines(const char* file) const {
        std::istringstream in(testsupport::read_file(home_.path(file)));
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
    std::vector<std::string> boxes() const { return lines("boxes"); }
    std::vector<std::string> trace() const { return lines("trace"); }

    static std::uint32_t number(const std::string& key, const char* name) {
        std::uint32_t value = 0xDEAD;
        GetRegValue(key.c_str(), name, &value);
        return value;
    }

    testsupport::TempHome home_;
};

TEST_F(AgentLoaderTest, MissingTypeIsAssignedFromNextTypeOnce) {
    const std::string key = add_agent("Fresh", kTestAgent, 1, std::nullopt);
    {
        CAgent agents;
        agents.Load();
        ASSERT_EQ(agents.GetCountTotal(), 1u);
        EXPECT_EQ(agents.entries[0].type, 5u);
        EXPECT_EQ(agents.entries[0].tag, "xx5");
        EXPECT_EQ(agents.entries[0].keyPath, key);
        EXPECT_EQ(agents.entries[0].dllPath, kTestAgent);
    }
    EXPECT_EQ(number(key, "Type"), 5u);
    EXPECT_EQ(number(AgentsKeyPath(), "NextType"), 6u);
    CAgent again;
    again.Load();
    EXPECT_EQ(again.entries[0].type, 5u);
    EXPECT_EQ(number(AgentsKeyPath(), "NextType"), 6u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(AgentLoaderTest, MissingLibraryGivesMessage16AndSubstituteTypes) {
    const std::string first = add_agent("Gone", kPlugins + "/no_such_agent.so", 1, 3u, "Gone Agent");
    const std::string second = add_agent("Also Gone", kPlugins + "/no_such_agent_either.so", 1, 4u);
    CAgent agents;
    agents.Load();
    ASSERT_EQ(agents.GetCountTotal(), 2u);
    EXPECT_EQ(agents.GetCountEnabled(), 0u);
    EXPECT_EQ(agents.entries[0].type, 10000u);
    EXPECT_EQ(agents.entries[1].type, 10001u);
    EXPECT_EQ(agents.nextFailedType, 10002u);
    EXPECT_EQ(agents.entries[0].enabled, 0);
    EXPECT_EQ(agents.entries[0].module, nullptr);
    EXPECT_EQ(agents.entries[0].vectors, nullptr);
    EXPECT_EQ(agents.entries[0].name, "Gone Agent");
    std::uint32_t index = 99;
    EXPECT_EQ(agents.GetIndexTotal(3, &index), 0);
    EXPECT_EQ(agents.GetIndexTotal(10001, &index), 1);
    EXPECT_EQ(index, 1u);

    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Orvane Search\t0\t" + escaped("Could not load agent " + first + ".\n" +
                                                       system_text(plat::ERROR_MOD_NOT_FOUND)));
    EXPECT_NE(shown[1].find(escaped("Could not load agent " + second + ".\n")), std::string::npos);
}

TEST_F(AgentLoaderTest, DisabledAgentIsListedButNotLoaded) {
    add_agent("Off", kTestAgent, 0, 7u, "Sleeping");
    add_agent("On", kTestAgent, 1, 8u);
    {
        CAgent agents;
        agents.Load();
        EXPECT_EQ(agents.GetCountTotal(), 2u);
        EXPECT_EQ(agents.GetCountEnabled(), 1u);
        EXPECT_EQ(agents.entries[0].name, "Sleeping");
        EXPECT_EQ(agents.entries[0].module, nullptr);
        EXPECT_EQ(agents.entries[1].name, "Test Agent");
        ASSERT_NE(agents.entries[1].vectors, nullptr);
        std::uint32_t index = 0;
        EXPECT_EQ(agents.GetIndexEnabled(7, &index), 0);
        EXPECT_EQ(agents.GetIndexTotal(7, &index), 1);
        EXPECT_EQ(agents.GetIndexEnabled(8, &index), 1);
        EXPECT_EQ(index, 1u);
    }
    // Only the enabled agent was initialised, and the table's end unloaded it.
    const std::vector<std::string> calls = trace();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("init " + AgentsKeyPath() + "\\On ", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "deinit");
}

TEST_F(AgentLoaderTest, LoadFailuresShowTheirMessages) {
    struct Case {
        const char* name;
        std::string dll;
        const char* initResult;
        std::string expected;  // with %k for the key path
    };
    const Case cases[] = {
        {"no initAgent", kNoInitAgent, "0",
         "Could not load agent %k.\n" + system_text(plat::ERROR_PROC_NOT_FOUND)},
        {"initAgent fails", kTestAgent, "1", "Could not load agent %k.\nThe agent could not initialize itself."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome home;
        const std::string boxFile = home.path("boxes");
        setenv("ORVANE_MSGBOX_RECORD", boxFile.c_str(), 1);
        setenv("TEST_AGENT_INIT_RESULT", c.initResult, 1);
        const std::string key = add_agent("Broken", c.dll, 1, 2u, "Broken Agent");
        {
            CAgent agents;
            agents.Load();
            EXPECT_EQ(agents.entries[0].type, 10000u);
            EXPECT_EQ(agents.entries[0].enabled, 0);
            EXPECT_EQ(agents.entries[0].module, nullptr);
        }
        std::string expected = c.expected;
        expected.replace(expected.find("%k"), 2, key);
        EXPECT_EQ(testsupport::read_file(boxFile), "Orvane Search\t0\t" + escaped(expected) + "\n");
    }
}

TEST_F(AgentLoaderTest, FailedDeinitialisationShowsMessage21) {
    add_agent("Stubborn", kTestAgent, 1, 2u);
    setenv("TEST_AGENT_DEINIT_RESULT", "1", 1);
    { CAgent agents; agents.Load(); }
    const std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Orvane Search\t0\t" +
                                 escaped("Could not unload the agent Test Agent.\nThe agent could not de-initialize "
                                         "itself.\n"),
                             0),
              0u)
        << shown[0];
}

TEST_F(AgentLoaderTest, UnreadableRegistrationShowsMessage18AndFails) {
    const std::string key = add_agent("NoLibrary", "", 1, 2u, "Nameless");
    add_agent("Fine", kTestAgent, 1, 3u);
    CAgent agents;
    agents.Load();
    ASSERT_EQ(agents.GetCountTotal(), 2u);
    EXPECT_EQ(agents.entries[0].type, 10000u);
    EXPECT_EQ(agents.entries[0].name, "Nameless");
    EXPECT_EQ(agents.entries[1].enabled, 1);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Orvane Search\t0\tCould not read registry settings for agent " + key +
                                                "."});
}

TEST_F(AgentLoaderTest, SetEnableLoadsUnloadsAndStoresOnlyChanges) {
    const std::string key = add_agent("Toggle", kTestAgent, 0, 4u);
    CAgent agents;
    agents.Load();

    // The current state: nothing happens, nothing is written.
    const std::string hive = testsupport::read_file(plat::reg_hive_path(plat::HKEY_LOCAL_MACHINE));
    agents.SetEnable(4, 0);
    EXPECT_EQ(testsupport::read_file(plat::reg_hive_path(plat::HKEY_LOCAL_MACHINE)), hive);

    // A load that fails stores nothing.
    setenv("TEST_AGENT_INIT_RESULT", "1", 1);
    agents.SetEnable(4, 1);
    EXPECT_EQ(agents.entries[0].enabled, 0);
    EXPECT_EQ(number(key, "Enable"), 0u);
    EXPECT_EQ(boxes().size(), 1u);
    unsetenv("TEST_AGENT_INIT_RESULT");

    agents.SetEnable(4, 1);
    EXPECT_EQ(agents.entries[0].enabled, 1);
    EXPECT_NE(agents.entries[0].vectors, nullptr);
    EXPECT_EQ(agents.entries[0].name, "Test Agent");
    EXPECT_EQ(number(key, "Enable"), 1u);

    agents.SetEnable(4, 0);
    EXPECT_EQ(agents.entries[0].enabled, 0);
    EXPECT_EQ(agents.entries[0].vectors, nullptr);
    EXPECT_EQ(number(key, "Enable"), 0u);
    EXPECT_EQ(trace().back(), "deinit");

    agents.SetEnable(99, 1);  // no such agent
    EXPECT_EQ(agents.GetCountTotal(), 1u);
}

TEST_F(AgentLoaderTest, LoadByTypeBuildsOneEntryOrNone) {
    add_agent("Off", kTestAgent, 0, 3u);
    add_agent("On", kTestAgent, 1, 4u);
    add_agent("Broken", kPlugins + "/no_such_agent.so", 1, 6u);
    {
        CAgent agents;
        EXPECT_EQ(agents.Load(42), 0);
        EXPECT_EQ(agents.GetCountTotal(), 0u);
    }
    EXPECT_TRUE(boxes().empty());
    {
        CAgent agents;
        EXPECT_EQ(agents.Load(3), 0);
        EXPECT_EQ(agents.GetCountTotal(), 1u);
        EXPECT_EQ(agents.GetCountEnabled(), 0u);
    }
    {
        CAgent agents;
        EXPECT_EQ(agents.Load(4), 1);
        ASSERT_EQ(agents.GetCountTotal(), 1u);
        EXPECT_EQ(agents.entries[0].name, "Test Agent");
        EXPECT_EQ(agents.GetCountEnabled(), 1u);
    }
    {
        CAgent agents;
        EXPECT_EQ(agents.Load(6), 0);
        ASSERT_EQ(agents.GetCountTotal(), 1u);
        EXPECT_EQ(agents.entries[0].enabled, 0);
        EXPECT_GE(agents.entries[0].type, AGENT_FIRST_FAILED_TYPE);
    }
    EXPECT_EQ(boxes().size(), 1u);
    const std::vector<std::string> calls = trace();  // only the enabled agent of type 4 was initialised
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "deinit");
}

TEST_F(AgentLoaderTest, RootsAreEnumeratedAndTheFirstIsTheEntrysRoot) {
    const std::string withRoots = add_agent("Rooted", kTestAgent, 0, 3u);
    add_agent("Rootless", kTestAgent, 0, 4u);
    ASSERT_TRUE(SetRegValue(withRoots.c_str(), "NextRoot", std::uint32_t{1}));
    std::string first, second;
    ASSERT_EQ(CreateNextRootKey(withRoots.c_str(), "/data/one", first), 1);
    ASSERT_EQ(CreateNextRootKey(withRoots.c_str(), "/data/two", second), 1);
    EXPECT_EQ(first, withRoots + "\\Roots\\1");
    EXPECT_EQ(second, withRoots + "\\Roots\\2");

    EXPECT_EQ(EnumRoots(3), (std::vector<std::string>{first, second}));
    EXPECT_TRUE(EnumRoots(4).empty());
    EXPECT_TRUE(EnumRoots(77).empty());

    CAgent agents;
    agents.Load();
    EXPECT_EQ(agents.entries[0].root, first);
    EXPECT_EQ(agents.entries[1].root, "");
    std::uint32_t count = 0;
    EXPECT_EQ(EnumAgents(&count).size(), 2u);
    EXPECT_EQ(count, 2u);
}

TEST_F(AgentLoaderTest, CreateNextRootKeyUsesAndAdvancesNextRoot) {
    const std::string key = add_agent("Numbered", kTestAgent, 0, 3u);
    std::string created;
    ASSERT_EQ(CreateNextRootKey(key.c_str(), "/first", created), 1);  // no "NextRoot": counts as 0
    EXPECT_EQ(created, key + "\\Roots\\0");
    ASSERT_TRUE(SetRegValue(key.c_str(), "NextRoot", std::uint32_t{3}));
    ASSERT_EQ(CreateNextRootKey(key.c_str(), "/docs", created), 1);
    EXPECT_EQ(created, key + "\\Roots\\3");
    std::string path;
    EXPECT_TRUE(GetRegValue(created.c_str(), "Path", path));
    EXPECT_EQ(path, "/docs");
    EXPECT_EQ(number(key, "NextRoot"), 4u);
}

TEST_F(AgentLoaderTest, AgentsKeyIsCreatedWhenMissing) {
    testsupport::TempHome empty;
    std::uint32_t count = 9;
    EXPECT_TRUE(EnumAgents(&count).empty());
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(RegKeyExists(AgentsKeyPath().c_str()), 1);
}

}  // namespace
