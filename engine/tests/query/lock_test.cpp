// A search holds the index mutex from start to end: an index swap started
// by another process waits until the search has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "IDX.h"
#include "ksd_idxquery.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "test_index.h"

namespace {

TEST(SearchLockTest, IndexSwapWaitsForTheSearch) {
    querytest::test_index index;
    index.build({{"old", "alpha beta"}});
    index.build({{"new", "alpha gamma"}}, false);
    const std::string built = index.build_dir();

    void* handle = nullptr;
    std::uint32_t total = 0;
    ASSERT_EQ(IdxStartSearch(&handle, "alpha", "", &total), 0u);
    EXPECT_EQ(total, 1u);

    const std::string ready = index.home().path("ready");
    const auto helper = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "query_update_helper";
    std::unique_ptr<plat::Process> swap = plat::spawn_program(helper.string(), {ready});
    ASSERT_TRUE(swap);
    for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(ready));

    // The swap cannot finish while the search holds the mutex.
    EXPECT_FALSE(swap->wait(300));
    std::uint32_t needed = 0;
    std::vector<unsigned char> buffer(4096);
    EXPECT_EQ(IdxGetSearchResult(handle, reinterpret_cast<KSDSEARCHRESULT*>(buffer.data()), 4096, &needed), 0u);
    EXPECT_EQ(querytest::title_of(buffer.data() + KSDSEARCHRESULT_HEADER, 4096 - KSDSEARCHRESULT_HEADER), "old");
    EXPECT_EQ(IdxEndSearch(handle), 0u);

    int code = -1;
    ASSERT_TRUE(swap->wait(plat::INFINITE, &code));
    EXPECT_EQ(code, 0);
    std::string now_searched;
    EXPECT_EQ(GetRegValue(IdxRegistryKey(), IDX_REG_SEARCH_LOCATION, now_searched), 1);
    EXPECT_EQ(now_searched, built);

    ASSERT_EQ(IdxStartSearch(&handle, "gamma", "", &total), 0u);
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(IdxEndSearch(handle), 0u);
}

}  // namespace
