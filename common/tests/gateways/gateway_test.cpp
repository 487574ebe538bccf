// The gateway loader over real registrations and real plug-ins: which
// gateways load, their table and look-up, and unloading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ksd_cmn.h"
#include "ksd_gateway.h"
#include "temp_home.h"

namespace {

struct Registration {
    const char* key;
    const char* dll;  // null: no value
    std::uint32_t type;
    const char* name;  // null: no value
    int enable;        // -1: no value
};

void Register(const Registration& r) {
    const std::string key = GatewaysKeyPath() + "\\" + r.key;
    if (r.dll) SetRegValue(key.c_str(), "DLL", std::string(r.dll));
    SetRegValue(key.c_str(), "Type", r.type);
    if (r.name) SetRegValue(key.c_str(), "Name", std::string(r.name));
    if (r.enable >= 0) SetRegValue(key.c_str(), "Enable", static_cast<std::uint32_t>(r.enable));
}

class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        record_ = home_.path("gateway.record");
        setenv("ORVANE_GATEWAY_RECORD", record_.c_str(), 1);
    }
    void TearDown() override { unsetenv("ORVANE_GATEWAY_RECORD"); }

    testsupport::TempHome home_;
    std::string record_;
};

TEST_F(GatewayTest, LoadsOnlyEnabledGatewaysWhoseLibraryLoads) {
    const std::string missing = home_.path("no_such_gateway.so");
    Register({"A", TEST_GATEWAY, 3, "Gateway A", 0});
    Register({"B", TEST_GATEWAY, 5, "Gateway B", -1});
    Register({"C", missing.c_str(), 7, "Gateway C", 1});

    CGateway gateways;
    ASSERT_EQ(gateways.GetCount(), 1u);
    EXPECT_EQ(gateways.entries[0].name, "Gateway B");
    EXPECT_EQ(gateways.entries[0].type, 5u);
    EXPECT_TRUE(gateways.entries[0].setupText.empty());
    EXPECT_EQ(gateways.GetIndex(5), 0u);
    EXPECT_EQ(gateways.GetIndex(7), 1u);
    EXPECT_EQ(gateways.GetIndex(3), 1u);
}

TEST_F(GatewayTest, LeavesOutGatewaysThatCannotServe) {
    Register({"NoInit", NO_INIT_PLUGIN, 4, "No init", 1});
    Register({"NoName", TEST_GATEWAY, 6, nullptr, 1});
    Register({"NoDll", nullptr, 8, "No library", 1});
    Register({"Local", TEST_GATEWAY, 0, "Type of the local index", 1});
    Register({"Wide", TEST_GATEWAY, 0x10000, "Type beyond 16 bits", 1});
    Register({"Good", TEST_GATEWAY, 9, "Good", 1});

    CGateway gateways;
    ASSERT_EQ(gateways.GetCount(), 1u);
    EXPECT_EQ(gateways.entries[0].name, "Good");
    for (std::uint32_t type : {4u, 6u, 8u, 0u, 0x10000u}) EXPECT_EQ(gateways.GetIndex(type), 1u) << type;
}

TEST_F(GatewayTest, MissingKeyIsCreatedEmpty) {
    EXPECT_EQ(RegKeyExists(GatewaysKeyPath().c_str()), 0);
    std::uint32_t count = 99;
    EXPECT_TRUE(EnumGateways(&count).empty());
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(RegKeyExists(GatewaysKeyPath().c_str()), 1);
    CGateway gateways;
    EXPECT_EQ(gateways.GetCount(), 0u);
    EXPECT_EQ(gateways.GetIndex(1), 0u);
}

TEST_F(GatewayTest, EnumeratesKeyPathsAndReadsData) {
    Register({"First", "first.so", 11, "One", -1});
    Register({"Second", "second.so", 12, nullptr, -1});
    std::uint32_t count = 0;
    const std::vector<std::string> paths = EnumGateways(&count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(paths[0], GatewaysKeyPath() + "\\First");

    std::uint32_t type = 0;
    std::string dll;
    std::string name;
    EXPECT_EQ(GetGatewayData(paths[0], &type, dll, name), 1);
    EXPECT_EQ(type, 11u);
    EXPECT_EQ(dll, "first.so");
    EXPECT_EQ(name, "One");
    EXPECT_EQ(GetGatewayData(paths[1], &type, dll, name), 0);
}

TEST_F(GatewayTest, TypeConstructorLoadsThatGatewayEvenWhenDisabled) {
    Register({"Off", TEST_GATEWAY, 21, "Off", 0});
    Register({"On", TEST_GATEWAY, 22, "On", 1});
    CGateway off(21);
    ASSERT_EQ(off.GetCount(), 1u);
    EXPECT_EQ(off.entries[0].name, "Off");
    CGateway none(23);
    EXPECT_EQ(none.GetCount(), 0u);
}

TEST_F(GatewayTest, OperationsAnswerAndDestructorDeinitialises) {
    Register({"Net", TEST_GATEWAY, 2, "Net", 1});
    {
        CGateway gateways;
        ASSERT_EQ(gateways.GetCount(), 1u);
        GATEWAY_VECTORS* vectors = gateways.entries[0].vectors;

        std::uint32_t needed = 0;
        std::uint32_t count = 0;
        EXPECT_EQ(vectors->getSources(nullptr, 0, &needed, &count), 122u);
        std::vector<unsigned char> buffer(needed);
        ASSERT_EQ(vectors->getSources(buffer.data(), needed, &needed, &count), 0u);
        ASSERT_EQ(count, 2u);
        const auto* sources = reinterpret_cast<const GATEWAY_SOURCE*>(buffer.data());
        EXPECT_EQ(sources[1].id, 2u);
        EXPECT_STREQ(sources[1].name, "Web archive");

        void* search = nullptr;
        std::uint32_t total = 0;
        ASSERT_EQ(vectors->startSearch(&search, "(a)", "a", &total), 0u);
        EXPECT_EQ(total, 3u);
        std::uint32_t fetched = 0;
        while (vectors->getSearchResults(search, nullptr, 0, &needed) == 122) {
            std::vector<unsigned char> record(needed);
            ASSERT_EQ(vectors->getSearchResults(search, record.data(), needed, &needed), 0u);
            ++fetched;
        }
        EXPECT_EQ(fetched, 3u);
        EXPECT_EQ(vectors->endSearch(search), 0u);
        EXPECT_EQ(vectors->startSearch(&search, "timeout", "", &total), GATEWAY_E_TIMEOUT);
    }
    EXPECT_NE(testsupport::read_file(record_).find("deinit\n"), std::string::npos);
}

}  // namespace
