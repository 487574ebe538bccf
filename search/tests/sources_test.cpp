// What the window offers: the source chooser's entries from agents and
// gateways, the fallback for a saved source that is gone, and the attribute
// names of the keyword box.
#include <gtest/gtest.h>

#include "gui_fixture.h"
#include "gui_settings.h"
#include "sources.h"

namespace {

const GuiTexts kTexts("EN");

class SourcesTest : public ::testing::Test {
protected:
    SourcesTest() {
        testsupport::register_agent("Test Items", testsupport::kTestAgentType, testsupport::test_agent_path());
        testsupport::register_agent("Switched off", 4, testsupport::test_agent_path(), 0);
        testsupport::register_test_gateway();
    }
    testsupport::TempHome home_;
};

TEST_F(SourcesTest, LocalEntriesThenEachGatewaySource) {
    CAgent agents;
    agents.Load();
    CGateway gateways;
    const std::vector<SourceEntry> sources = BuildSourceList(agents, gateways, kTexts);
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].text, "My Computer - All");
    EXPECT_EQ(sources[0].value, AGENT_TYPE_ALL);
    EXPECT_EQ(sources[1].text, "My Computer - Test Items");
    EXPECT_EQ(sources[1].value, testsupport::kTestAgentType);
    EXPECT_EQ(sources[2].text, "Net - News");
    EXPECT_EQ(sources[2].value, MakeSourceValue(testsupport::kTestGatewayType, 1));
    EXPECT_EQ(sources[3].text, "Net - Web archive");
    EXPECT_EQ(sources[3].value, MakeSourceValue(testsupport::kTestGatewayType, 2));

    EXPECT_EQ(FindSource(sources, MakeSourceValue(testsupport::kTestGatewayType, 2)), 3u);
    // A disabled agent's or a removed gateway's entry is gone: the first
    // entry stands in.
    EXPECT_EQ(FindSource(sources, MakeSourceValue(0, 4)), 0u);
    EXPECT_EQ(FindSource(sources, MakeSourceValue(9, 1)), 0u);
}

TEST_F(SourcesTest, AttributeNamesLowerCaseEachOnce) {
    CAgent agents;
    agents.Load();
    CGateway gateways;
    EXPECT_EQ(AttributeNames(agents, gateways),
              (std::vector<std::string>{"title", "colour", "location", "headline", "site"}));
}

}  // namespace
