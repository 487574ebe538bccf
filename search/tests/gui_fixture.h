// Helpers of the search window's tests: registered test agents and
// gateways, object handles for the index builder, result records, and the
// recorded message boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent_fixture.h"
#include "index_builder.h"
#include "ksd_cmn.h"
#include "ksd_gateway.h"
#include "ksd_idx.h"
#include "result_record.h"
#include "temp_home.h"

namespace testsupport {

// The type the test agent is registered with.
inline constexpr std::uint32_t kTestAgentType = 3;
// The type the test gateway is registered with, and its two source ids.
inline constexpr std::uint32_t kTestGatewayType = 5;

inline std::string test_gateway_path() { return ORVANE_TEST_GATEWAY; }

inline void register_test_gateway(const std::string& keyName = "Net", std::uint32_t type = kTestGatewayType) {
    const std::string key = GatewaysKeyPath() + "\\" + keyName;
    SetRegValue(key.c_str(), "DLL", test_gateway_path());
    SetRegValue(key.c_str(), "Type", type);
    SetRegValue(key.c_str(), "Name", keyName);
}

struct RecordFields {
    std::int32_t score = 0;
    std::int32_t date = 0;
    std::string title, subject, author, location, text;
    std::string handle = "text:x";
    std::uint32_t agentType = kTestAgentType;
};

// A fetched record as the worker hands it to the list.
inline std::unique_ptr<ResultRecord> make_record(const RecordFields& f, std::uint32_t source = 0) {
    std::string opaque;
    KSDOPAQUEDATA header{};
    header.agentType = f.agentType;
    const std::string handle = f.handle + '\0';
    header.objectHandleLength = static_cast<std::uint32_t>(handle.size());
    const std::string* texts[] = {&f.title, &f.subject, &f.author, &f.location, &f.text};
    std::uint32_t* lengths[] = {&header.titleLength, &header.subjectLength, &header.authorLength,
                                &header.locationLength, &header.textLength};
    for (int i = 0; i < 5; ++i) *lengths[i] = static_cast<std::uint32_t>(texts[i]->size() + 1);
    opaque.append(reinterpret_cast<const char*>(&header), sizeof header).append(handle);
    for (const std::string* text : texts) opaque.append(*text).push_back('\0');
    auto record = std::make_unique<ResultRecord>(source, static_cast<std::uint32_t>(8 + opaque.size()));
    std::memcpy(record->RecordArea(), &f.score, 4);
    std::memcpy(record->RecordArea() + 4, &f.date, 4);
    std::memcpy(record->RecordArea() + 8, opaque.data(), opaque.size());
    return record;
}

// Records the message boxes of this process (and its children) in a file.
class MessageBoxes {
public:
    explicit MessageBoxes(const TempHome& home) : file_(home.path("message_boxes")) {
        setenv("ORVANE_MSGBOX_RECORD", file_.c_str(), 1);
    }
    ~MessageBoxes() { unsetenv("ORVANE_MSGBOX_RECORD"); }

    // The texts of the boxes shown so far (line ends escaped as "\n").
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        std::istringstream lines(read_file(file_));
        std::string line;
        while (std::getline(lines, line)) texts.push_back(line.substr(line.rfind('\t') + 1));
        return texts;
    }

private:
    std::string file_;
};

}  // namespace testsupport
