// The window's values under "Gui": placement on screen, chosen source and
// page, and the raw column and sort values of the result list.
#include <gtest/gtest.h>

#include <cstring>

#include "gui_settings.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "temp_home.h"

namespace {

class GuiSettingsTest : public ::testing::Test {
protected:
    void SetNumber(const char* name, std::int32_t value) { SetRegValue(key_.c_str(), name, value); }
    void SetBytes(const char* name, const std::vector<std::uint32_t>& words) {
        SetRegValue(key_.c_str(), name, reinterpret_cast<const unsigned char*>(words.data()),
                    static_cast<std::uint32_t>(words.size() * 4));
    }
    testsupport::TempHome home_;
    std::string key_ = GuiKeyPath();
};

TEST_F(GuiSettingsTest, PlacementOnlyWhenCompleteAndOnScreen) {
    EXPECT_FALSE(ReadPlacement(1024, 768));
    WritePlacement({100, 50, 700, 560});
    const auto placement = ReadPlacement(1024, 768);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->x, 100);
    EXPECT_EQ(placement->height, 560);

    const struct {
        std::int32_t x, y;
        bool restored;
    } cases[] = {{1023, 767, true}, {1024, 10, false}, {10, 768, false}, {-200, -20, true}, {5000, 5000, false}};
    for (const auto& c : cases) {
        SetNumber("PosX", c.x);
        SetNumber("PosY", c.y);
        EXPECT_EQ(ReadPlacement(1024, 768).has_value(), c.restored) << c.x << "," << c.y;
    }
    SetNumber("PosX", 0);
    SetNumber("PosY", 0);
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key_, &key), 0u);
    plat::reg_delete_value(key, "SizeY");
    plat::reg_close_key(key);
    EXPECT_FALSE(ReadPlacement(1024, 768));
}

TEST_F(GuiSettingsTest, SourceValueNeedsBothHalves) {
    EXPECT_EQ(ReadSourceValue(), AGENT_TYPE_ALL);
    SetNumber("Source", 5);
    EXPECT_EQ(ReadSourceValue(), AGENT_TYPE_ALL);
    SetNumber("Type", 0x12345);
    EXPECT_EQ(ReadSourceValue(), (5u << 16) | 0x2345u);
    WriteSourceValue(MakeSourceValue(0, 3));
    EXPECT_EQ(ReadSourceValue(), 3u);
}

TEST_F(GuiSettingsTest, TabPageAndAndOr) {
    EXPECT_EQ(ReadTabPage(), 0u);
    WriteTabPage(2);
    EXPECT_EQ(ReadTabPage(), 2u);
    SetNumber("TabPage", 7);
    EXPECT_EQ(ReadTabPage(), 0u);
    EXPECT_EQ(ReadAndOr(), 0u);
    WriteAndOr(1);
    EXPECT_EQ(ReadAndOr(), 1u);
}

TEST_F(GuiSettingsTest, ColumnsRoundTripAsFiftySixBytes) {
    ColumnTable columns = DefaultColumns();
    std::swap(columns[0], columns[5]);
    columns[2].width = 333;
    WriteColumns(columns);
    unsigned char bytes[64];
    std::uint32_t size = 0;
    ASSERT_TRUE(GetRegValue(key_.c_str(), "Hdr", bytes, sizeof bytes, &size));
    ASSERT_EQ(size, 56u);
    std::uint32_t first[2];
    std::memcpy(first, bytes, sizeof first);
    EXPECT_EQ(first[0], 118u);
    EXPECT_EQ(first[1], 80u);
    const ColumnTable read = ReadColumns();
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].id, columns[i].id);
        EXPECT_EQ(read[i].width, columns[i].width);
    }
}

TEST_F(GuiSettingsTest, ColumnsOfAnotherLengthOrSetAreIgnored) {
    const std::vector<std::uint32_t> good = {105, 80, 108, 100, 109, 100, 107, 50, 106, 80, 118, 80, 123, 80};
    std::vector<std::vector<std::uint32_t>> bad = {
        {}, {105, 80}, std::vector<std::uint32_t>(good.begin(), good.end() - 1), good, good};
    bad[3].push_back(0);
    bad[4][2] = 105;  // Title twice, Text missing
    for (const auto& words : bad) {
        SetBytes("Hdr", words);
        const ColumnTable read = ReadColumns();
        const ColumnTable defaults = DefaultColumns();
        for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].id, defaults[i].id) << words.size();
    }
}

TEST_F(GuiSettingsTest, SortKeysOfAnotherLengthOrContentAreIgnored) {
    SetBytes("Sort", {105, 1, 107, 0, 118, 1});
    SortKeys keys = ReadSortKeys();
    EXPECT_EQ(keys[0].id, 105u);
    EXPECT_EQ(keys[0].descending, 1u);
    EXPECT_EQ(keys[2].id, 118u);
    const std::vector<std::vector<std::uint32_t>> bad = {
        {105, 1, 107, 0}, {105, 1, 107, 0, 118, 1, 0}, {105, 2, 107, 0, 118, 1}, {999, 0, 107, 0, 118, 1}};
    for (const auto& words : bad) {
        SetBytes("Sort", words);
        keys = ReadSortKeys();
        EXPECT_EQ(keys[0].id, 118u);
        EXPECT_EQ(keys[1].id, 105u);
        EXPECT_EQ(keys[2].id, 106u);
    }
    WriteSortKeys({{{107, 1}, {109, 0}, {123, 1}}});
    keys = ReadSortKeys();
    EXPECT_EQ(keys[0].id, 107u);
    EXPECT_EQ(keys[2].descending, 1u);
}

}  // namespace
