#include "test_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "IDX.h"
#include "datafile.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"

namespace querytest {

test_index::test_index() : build_(home_.path("build")), search_(home_.path("search")) {
    std::filesystem::create_directories(build_);
    std::filesystem::create_directories(search_);
    EXPECT_EQ(SetRegValue(IdxRegistryKey(), IDX_REG_INDEX_LOCATION, build_), 1);
    EXPECT_EQ(SetRegValue(IdxRegistryKey(), IDX_REG_SEARCH_LOCATION, search_), 1);
}

test_index::~test_index() {
    if (index_) wx7_index_close(std::move(index_));
}

void test_index::build(const std::vector<test_document>& documents, bool make_searchable) {
    build_batches({documents}, make_searchable);
}

void test_index::build_batches(const std::vector<std::vector<test_document>>& batches, bool make_searchable) {
    if (index_) wx7_index_close(std::move(index_));
    std::uint32_t creation = IDX_CREATE_ALWAYS;
    for (const std::vector<test_document>& batch : batches) {
        void* handle = IdxOpen(IDX_TYPE_INDEX, creation);
        ASSERT_NE(handle, nullptr);
        for (const test_document& d : batch) ASSERT_TRUE(add_document(handle, d)) << d.name;
        ASSERT_EQ(IdxClose(handle), 1);
        creation = IDX_OPEN_EXISTING;
    }
    if (!make_searchable) return;
    ASSERT_EQ(IdxUpdate(), 1);
    std::swap(build_, search_);
}

wx7_index* test_index::index() {
    if (!index_) {
        std::int32_t version = 0;
        index_ = wx7_index_open(search_, false, &version);
        EXPECT_TRUE(index_);
        EXPECT_GT(version, 0);
    }
    return index_.get();
}

std::string test_index::document_at(std::uint32_t location) {
    wx7_doc_info info{};
    std::vector<unsigned char> opaque(0x10000);
    if (wx7_doc_lookup(index(), location, &info, opaque.data(), static_cast<std::uint32_t>(opaque.size())) != 0)
        return "<none>";
    return title_of(opaque.data(), info.length);
}

}  // namespace querytest
