// A real ksd_file, loaded through CAgent into a scratch home for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent_calls.h"
#include "ksd_agent.h"
#include "ksd_agntload.h"
#include "temp_home.h"

using agenttest::HandlePtr;

// An object handle as the file agent makes them: the path and a zero byte.
HandlePtr file_handle(const std::string& path);

class FileAgentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The agent's key and one of its roots (created with "Path").
    static std::string agent_key();
    std::string add_root(const std::string& path);
    void set_extensions(const std::vector<std::string>& indexed);
    void set_flag(const char* name, std::uint32_t value);

    // Every object of a root, growing the buffer on 122 from `initial` bytes.
    std::vector<std::string> enumerate(const std::string& rootKey, std::uint32_t initial = 256);

    // The attributes of a file as name/value texts, and its date.
    std::vector<std::string> attributes(const std::string& path, std::int32_t* date = nullptr);

    testsupport::TempHome home_;
    std::unique_ptr<CAgent> agents_;
    AGENT_VECTORS* agent_ = nullptr;
};
