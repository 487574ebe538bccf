// The index swap: IdxUpdate exchanges the two directories under the index
// mutex, waiting for a search held by another process, and empties the old
// searchable index.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "IDX.h"
#include "idx_fixture.h"
#include "platform/process.h"

namespace {

std::string helper() { return std::filesystem::path(testsupport::app_dir()).parent_path() / "tests" / "engine_helper"; }

void build_index(const std::string& dir, const std::string& title) {
    enginetest::set_locations(dir, "");
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    ASSERT_EQ(enginetest::add_document(h, title, {"alpha", "beta", "gamma"}), 1);
    ASSERT_EQ(IdxClose(h), 1);
}

class UpdateTest : public ::testing::Test {
protected:
    enginetest::Directories dirs;

    void SetUp() override {
        build_index(dirs.search, "old");
        build_index(dirs.build, "new");
        enginetest::set_locations(dirs.build, dirs.search);
    }

    // A new index of one document ("delta") where IndexLocation says.
    static void BuildNext() {
        void* h = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
        ASSERT_EQ(h, IdxGetState());
        ASSERT_EQ(enginetest::add_document(h, "next", {"delta"}), 1);
        ASSERT_EQ(IdxClose(h), 1);
    }

    // The searchable index is one of the fixture's, untouched by BuildNext.
    static void ExpectSearchableUntouched() {
        void* h = IdxOpen(IDX_TYPE_SEARCH, IDX_OPEN_SEARCH);
        ASSERT_EQ(h, IdxGetState());
        EXPECT_EQ(enginetest::postings(IdxGetState()->index.get(), "alpha").size(), 1u);
        EXPECT_TRUE(enginetest::postings(IdxGetState()->index.get(), "delta").empty());
        EXPECT_EQ(IdxClose(h), 1);
    }
};

TEST_F(UpdateTest, SwapWaitsForTheMutexHeldByAnotherProcess) {
    const std::string marker = dirs.home.path("marker");
    auto holder = plat::spawn_program(helper(), {"hold-lock", "1500", marker});
    ASSERT_TRUE(holder) << helper();
    while (!std::filesystem::exists(marker + ".locked")) usleep(10000);
    ASSERT_EQ(IdxUpdate(), 1);
    // The swap could only proceed once the holder had let go.
    EXPECT_TRUE(std::filesystem::exists(marker + ".released"));
    int code = -1;
    ASSERT_TRUE(holder->wait(plat::INFINITE, &code));
    EXPECT_EQ(code, 0);

    EXPECT_EQ(enginetest::location(IDX_REG_INDEX_LOCATION), dirs.search);
    EXPECT_EQ(enginetest::location(IDX_REG_SEARCH_LOCATION), dirs.build);
    // The old searchable directory is emptied for the next build.
    for (const auto& entry : std::filesystem::directory_iterator(dirs.search)) {
        const std::string name = entry.path().filename();
        EXPECT_TRUE(name == "dataset.lock") << name;
    }
    EXPECT_EQ(IdxIndexExists(), 1);
    void* h = IdxOpen(IDX_TYPE_SEARCH, IDX_OPEN_SEARCH);
    ASSERT_EQ(h, IdxGetState());
    EXPECT_EQ(enginetest::postings(IdxGetState()->index.get(), "alpha").size(), 1u);
    EXPECT_EQ(IdxClose(h), 1);
}

TEST_F(UpdateTest, RefusedWhileADocumentIsOpen) {
    void* h = IdxOpen(IDX_TYPE_INDEX, IDX_OPEN_EXISTING);
    auto record = enginetest::opaque("doc");
    ASSERT_EQ(IdxDocumentStart(h, 0, enginetest::as_opaque(record)), 1);
    EXPECT_EQ(IdxUpdate(), 0);
    EXPECT_EQ(enginetest::location(IDX_REG_INDEX_LOCATION), dirs.build);
    EXPECT_EQ(enginetest::location(IDX_REG_SEARCH_LOCATION), dirs.search);
    ASSERT_EQ(IdxDocumentEnd(h), 1);
    ASSERT_EQ(IdxClose(h), 1);
}

TEST_F(UpdateTest, OneDirectoryForBothIsSwappedButKept) {
    enginetest::set_locations(dirs.build, dirs.build);
    ASSERT_EQ(IdxUpdate(), 1);
    EXPECT_TRUE(std::filesystem::exists(dirs.build + "/dataset"));
    EXPECT_EQ(IdxIndexExists(), 1);
}

TEST_F(UpdateTest, MissingSettingFailsWithoutChanges) {
    enginetest::set_locations(dirs.build, dirs.search);
    SetRegValue((std::string(KSD_ROOT_KEY) + "\\Idx").c_str(), IDX_REG_SEARCH_LOCATION, std::string());
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, std::string(KSD_ROOT_KEY) + "\\Idx", &key), 0u);
    ASSERT_EQ(plat::reg_delete_value(key, IDX_REG_SEARCH_LOCATION), 0u);
    plat::reg_close_key(key);
    EXPECT_EQ(IdxUpdate(), 0);
    EXPECT_EQ(enginetest::location(IDX_REG_INDEX_LOCATION), dirs.build);
    EXPECT_TRUE(std::filesystem::exists(dirs.search + "/dataset"));
}

// The swap is one write: a process killed right after it has made the new
// index searchable, before it emptied the old one, leaves the two settings
// naming two directories, and the next build goes into the old one.
TEST_F(UpdateTest, KilledInsideTheSwapLeavesTwoDirectoriesAndTheNextBuildApart) {
    const std::vector<std::string> environment = {"ORVANE_CRASH_AT=index-swapped"};
    auto updater = plat::spawn_program(helper(), {"update"}, nullptr, &environment);
    ASSERT_TRUE(updater) << helper();
    int code = -1;
    ASSERT_TRUE(updater->wait(plat::INFINITE, &code));
    ASSERT_EQ(code, 128 + 9);
    EXPECT_EQ(enginetest::location(IDX_REG_INDEX_LOCATION), dirs.search);
    EXPECT_EQ(enginetest::location(IDX_REG_SEARCH_LOCATION), dirs.build);
    BuildNext();
    ExpectSearchableUntouched();
}

// Both settings naming the searchable directory (by hand, or left so by an
// older swap cut short): the build goes beside it and the settings say so.
TEST_F(UpdateTest, ABuildNeverGoesIntoTheSearchableDirectory) {
    enginetest::set_locations(dirs.search, dirs.search);
    BuildNext();
    EXPECT_EQ(enginetest::location(IDX_REG_INDEX_LOCATION), dirs.search + ".build");
    ExpectSearchableUntouched();
    ASSERT_EQ(IdxUpdate(), 1);
    EXPECT_EQ(enginetest::location(IDX_REG_SEARCH_LOCATION), dirs.search + ".build");
    EXPECT_EQ(enginetest::location(IDX_REG_INDEX_LOCATION), dirs.search);
}

}  // namespace
