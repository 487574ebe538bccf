// A home in which indexing runs can be made and their index searched: the
// test agent registered over a directory of objects, the index directories,
// the worker's own time-out, and an owner that waits for a run's end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "INDEX.h"
#include "temp_home.h"
#include "waiting_owner.h"

namespace pipeline_test {

// One found document as the engine stored it.
struct Found {
    std::uint32_t agentType;
    std::string objectHandle;
    std::string title, subject, author, location, text;
};

// What a finished run reports.
struct RunResult {
    RunOutcome outcome;
    std::uint32_t objects;
    std::uint32_t words;
    std::string failure;
};

class RunFixture : public ::testing::Test {
protected:
    static constexpr std::uint32_t kType = 7;
    // Longer than any run of these tests takes; a run still going then is a fault.
    static constexpr std::uint32_t kRunLimitMs = 600000;

    void SetUp() override;

    // Writes an object of the test agent (see test_agent.cpp for its header lines).
    void AddObject(const std::string& name, const std::string& content);

    // Ends the conversion of a "#hang" object: its worker then dies.
    void ReleaseHangingObject();

    // Objects with enough distinct words that the new index's files outgrow
    // kBulkyIndexBytes, as a full disk would stop them.
    static constexpr unsigned kBulkyIndexBytes = 65536;
    void AddBulkyObjects();

    // Writes an installation's defaults with `documents` as the file agent's
    // root; the test agent (which has the browser-cache agent's type) steps
    // aside.
    void Install(const std::string& documents);

    // The number of conversion workers of the next runs.
    void SetWorkers(std::uint32_t workers);

    // Loads the agents as they are registered now and runs to the end.
    RunResult Run();

    // Every file of the searchable index's directory, by name, with its bytes.
    std::map<std::string, std::string> SearchableIndexFiles();

    // The documents a query of the engine's language finds, best first.
    std::vector<Found> Search(const std::string& query);

    testsupport::TempHome home_;
    std::string objects_;
    WORDENUM_VECTORS words_{};
};

}  // namespace pipeline_test
