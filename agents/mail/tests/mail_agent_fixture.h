// A real ksd_mapi, loaded through CAgent into a scratch home whose user
// home holds the test's mail stores.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ksd_agent.h"
#include "ksd_agntload.h"
#include "object_identity.h"
#include "temp_home.h"

class MailAgentTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kMailType = 1;

    void SetUp() override;
    void TearDown() override;

    static std::string agent_key();
    static std::string file_agent_key();
    void index_extensions(const std::vector<std::string>& extensions);

    // The agent loaded afresh (after settings changed that it reads once).
    void reload();

    // Every item of the agent's root, growing the buffer on 122 from
    // `initial` bytes.
    std::vector<MailIdentity> enumerate(std::uint32_t initial = 512);

    // What an item reads as: the open result, then (when it opened) its
    // bytes, date and attributes (name, value, ...).
    struct Opened {
        std::int32_t result = -1;
        std::string bytes;
        std::int32_t date = 0;
        std::int32_t attributesResult = -1;
        std::vector<std::string> attributes;
    };
    Opened open(const MailIdentity& identity);

    // The item of a message whose entry identifier contains `needle`.
    MailIdentity find(const std::string& needle, std::uint32_t kind = ITEM_MESSAGE,
                      const std::string& attachmentKey = "");

    testsupport::TempHome home_;
    std::string user_;  // the user's home, where the stores are
    std::unique_ptr<CAgent> agents_;
    AGENT_VECTORS* agent_ = nullptr;
};

// An object handle of an identity, as the index stores it.
std::vector<unsigned char> handle_bytes(const MailIdentity& identity);
