// A real ksd_nsc, loaded through CAgent into a scratch home whose user has
// the browser caches the test writes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent_calls.h"
#include "cache_fixtures.h"
#include "ksd_agent.h"
#include "ksd_agntload.h"
#include "temp_home.h"

// One object as the agent hands it out: the fields of its handle.
struct CacheObjectFields {
    std::vector<std::string> fields;  // path, address[, layout, MIME type]
    std::string handle;               // the handle's data bytes
};

class CacheAgentTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kType = 7;

    void SetUp() override;
    void TearDown() override;

    // Loads the agent (again) as registered now: settings are read at load.
    void Reload();
    static std::string agent_key();

    // Every object of one enumeration, growing the buffer from `initial` bytes.
    std::vector<CacheObjectFields> objects(std::uint32_t initial = 256);

    // The bytes an object reads as, in pieces of `piece` bytes; "<open failed>"
    // when it does not open.
    std::string contents(const std::string& handle, std::uint32_t piece = 4096);

    // The attributes of an object as name/value texts, and its date.
    std::vector<std::string> attributes(const std::string& handle, std::int32_t* date = nullptr);

    testsupport::TempHome home_;
    cachetest::BrowserHome browsers_{home_.path("user")};
    std::unique_ptr<CAgent> agents_;
    AGENT_VECTORS* agent_ = nullptr;
};

// A response head as Firefox stores it.
std::string firefox_head(const std::string& type, const std::string& extra = "");
