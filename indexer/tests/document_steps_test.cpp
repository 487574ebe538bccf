// The records of converted objects come back in order, step for step,
// whether they stayed in memory, went to the spill file or waited for room.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document_steps.h"
#include "temp_home.h"

namespace {

// What a replay hands the engine, as text.
class LoggingSink : public CDocumentSteps::Sink {
public:
    std::string log;

    void Start(std::int32_t date, const KSDOPAQUEDATA* opaque, const std::string& location) override {
        log += "start " + std::to_string(date) + " " + std::to_string(KsdOpaqueSize(opaque)) + " " + location + "\n";
    }
    void Attribute(const char* name, IDXWORDITEMSTRUCT* items, std::uint32_t count, bool alsoWords) override {
        log += std::string(alsoWords ? "attribute " : "field ") + name + Words(items, count);
    }
    void Body(IDXWORDITEMSTRUCT* items, std::uint32_t count) override { log += "body" + Words(items, count); }

private:
    static std::string Words(const IDXWORDITEMSTRUCT* items, std::uint32_t count) {
        std::string words;
        for (std::uint32_t i = 0; i < count; ++i) words += " " + std::string(items[i].text, items[i].length);
        return words + "\n";
    }
};

std::vector<IDXWORDITEMSTRUCT> Items(int record, int batch, int count) {
    std::vector<IDXWORDITEMSTRUCT> items(count);
    for (int i = 0; i < count; ++i) {
        const std::string word = "w" + std::to_string(record) + "_" + std::to_string(batch) + "_" + std::to_string(i);
        items[i].length = static_cast<std::uint32_t>(word.size());
        std::memcpy(items[i].text, word.c_str(), word.size() + 1);
    }
    return items;
}

// Record r: a start, a field, an attribute and r % 4 * 40 batches of 128
// words (up to some 200 KiB, beyond the bound of one record in memory).
void Record(int r, CDocumentSteps& steps, CDocumentSteps::Sink& direct) {
    std::vector<unsigned char> opaque(sizeof(KSDOPAQUEDATA) + 3, 0);
    reinterpret_cast<KSDOPAQUEDATA*>(opaque.data())->titleLength = 3;
    const std::string location = "/docs/" + std::to_string(r);
    steps.Start(1000 + r, opaque.data(), opaque.size(), location);
    direct.Start(1000 + r, reinterpret_cast<const KSDOPAQUEDATA*>(opaque.data()), location);
    auto field = Items(r, -2, 3);
    steps.Attribute("title", field.data(), 3, false);
    direct.Attribute("title", field.data(), 3, false);
    auto attribute = Items(r, -1, 2);
    steps.Attribute("author", attribute.data(), 2, true);
    direct.Attribute("author", attribute.data(), 2, true);
    for (int batch = 0; batch < r % 4 * 40; ++batch) {
        auto body = Items(r, batch, 128);
        steps.Body(body.data(), 128);
        direct.Body(body.data(), 128);
    }
    steps.Finish();
}

struct HeldCase {
    const char* name;
    std::size_t budget;        // bytes held in memory by the run
    std::int64_t spillBudget;  // bytes the spill file may hold
    bool spillDirectory;       // false: no spill file to be had
    bool replayAfterRecording;  // the converter finishes before the replay starts
};

class HeldSteps : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldSteps, RecordsReplayInOrderStepForStep) {
    const HeldCase& c = GetParam();
    testsupport::TempHome home;
    const std::string spill = home.path("spill");
    std::filesystem::create_directories(spill);
    constexpr int kRecords = 24;
    CHeldSteps held(c.spillDirectory ? spill : "", c.budget, c.spillBudget);
    std::vector<std::shared_ptr<CDocumentSteps>> records;
    for (int r = 0; r < kRecords; ++r) records.push_back(std::make_shared<CDocumentSteps>(held));

    LoggingSink recorded, replayed;
    std::thread converter([&] {
        for (int r = 0; r < kRecords; ++r) Record(r, *records[r], recorded);
    });
    if (c.replayAfterRecording) converter.join();
    std::vector<IDXWORDITEMSTRUCT> items;
    for (auto& record : records) EXPECT_TRUE(record->Replay(replayed, items));
    if (!c.replayAfterRecording) converter.join();

    EXPECT_EQ(replayed.log, recorded.log);
    if (c.replayAfterRecording) {
        EXPECT_GT(held.SpillPeak(), 0);
    }
    EXPECT_LE(held.SpillPeak(), c.spillBudget);
    // The spill file has no name: nothing is left behind, whatever happens.
    EXPECT_TRUE(std::filesystem::is_empty(spill));
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, HeldSteps,
    ::testing::Values(HeldCase{"in_memory", CHeldSteps::kBudget, CHeldSteps::kSpillBudget, false, false},
                      HeldCase{"spilled", 1, CHeldSteps::kSpillBudget, true, true},
                      HeldCase{"no_spill_file_waits", 1, CHeldSteps::kSpillBudget, false, false},
                      HeldCase{"full_spill_file_waits", 1, 64 << 10, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A record the run drops gives its spilled steps back: once nothing in the
// file is needed, the file starts again from its beginning.
TEST(HeldSteps, AbandonedRecordsGiveTheirSpillRoomBack) {
    testsupport::TempHome home;
    CHeldSteps held(home.dir(), 1, 1 << 20);
    LoggingSink ignored;
    auto dropped = std::make_shared<CDocumentSteps>(held);
    Record(3, *dropped, ignored);
    const std::int64_t peak = held.SpillPeak();
    ASSERT_GT(peak, 0);
    dropped->Abandon();
    auto kept = std::make_shared<CDocumentSteps>(held);
    LoggingSink recorded, replayed;
    Record(3, *kept, recorded);
    EXPECT_EQ(held.SpillPeak(), peak);
    std::vector<IDXWORDITEMSTRUCT> items;
    kept->Replay(replayed, items);
    EXPECT_EQ(replayed.log, recorded.log);
}

}  // namespace
