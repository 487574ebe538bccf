// The searchable index stays open from one search to the next while its
// parameter file is the directory's; whatever replaces that file (a commit,
// a new index moved in place after a build by another process or by this
// one) makes the next search read the directory afresh.
#include <gtest/gtest.h>

#include <filesystem>

#include "IDX.h"
#include "ksd_idxquery.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "test_index.h"
#include "temp_home.h"

namespace {

// The titles a search finds, in result order; "rc <code>" when it fails.
std::string found(const char* query) {
    void* handle = nullptr;
    std::uint32_t total = 0;
    const std::uint32_t rc = IdxStartSearch(&handle, query, "", &total);
    if (rc != 0) return "rc " + std::to_string(rc);
    std::string names;
    std::vector<unsigned char> buffer(4096);
    std::uint32_t needed = 0;
    while (IdxGetSearchResult(handle, reinterpret_cast<KSDSEARCHRESULT*>(buffer.data()), 4096, &needed) == 0)
        names += (names.empty() ? "" : " ") +
                 querytest::title_of(buffer.data() + KSDSEARCHRESULT_HEADER, 4096 - KSDSEARCHRESULT_HEADER);
    EXPECT_EQ(IdxEndSearch(handle), 0u);
    return names;
}

const std::string kNoData = "rc " + std::to_string(plat::ERROR_NO_DATA);

class SearchReuseTest : public ::testing::Test {
protected:
    // A searchable index of one document, searched once (so that it is kept),
    // and a directory of its own for the next build.
    void SetUp() override {
        index_.build({{"old", "alpha beta"}});
        ASSERT_EQ(found("alpha"), "old");
        ASSERT_EQ(SetRegValue(IdxRegistryKey(), IDX_REG_INDEX_LOCATION, built_), 1);
        parameters_ = testsupport::read_file(index_.search_dir() + "/dataset");
    }

    // Moves the files of the index just built over the searchable one's, the
    // parameter file last: the searchable directory then holds the new index
    // under the same names.
    void MoveBuiltIndexInPlace() {
        for (const auto& entry : std::filesystem::directory_iterator(built_))
            if (entry.path().filename() != "dataset")
                std::filesystem::rename(entry.path(), std::filesystem::path(index_.search_dir()) / entry.path().filename());
        std::filesystem::rename(built_ + "/dataset", index_.search_dir() + "/dataset");
    }

    querytest::test_index index_;
    const std::string built_ = index_.home().path("next");
    std::string parameters_;
};

TEST_F(SearchReuseTest, RebuildByAnotherProcessIsSeen) {
    // The rebuild has the same layout, version and size: only the files
    // differ, so nothing in the parameter text tells the two apart.
    const auto helper = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "query_build_helper";
    std::unique_ptr<plat::Process> build = plat::spawn_program(helper.string(), {"new", "alpha gamma"});
    ASSERT_TRUE(build);
    int code = -1;
    ASSERT_TRUE(build->wait(plat::INFINITE, &code));
    ASSERT_EQ(code, 0);
    MoveBuiltIndexInPlace();
    ASSERT_EQ(testsupport::read_file(index_.search_dir() + "/dataset"), parameters_);

    EXPECT_EQ(IdxIndexExists(), 1);
    EXPECT_EQ(found("gamma"), "new");
    EXPECT_EQ(found("beta"), kNoData);
    EXPECT_EQ(found("alpha"), "new");
}

TEST_F(SearchReuseTest, RebuildInThisProcessIsSeen) {
    void* handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(querytest::add_document(handle, {"new", "alpha gamma"}));
    ASSERT_EQ(IdxClose(handle), 1);
    MoveBuiltIndexInPlace();
    EXPECT_EQ(found("gamma"), "new");
    EXPECT_EQ(found("beta"), kNoData);
}

}  // namespace
