#include "test_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "IDX.h"
#include "datafile.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"

namespace querytest {

namespace {

std::vector<IDXWORDITEMSTRUCT> items(const std::string& words) {
    std::vector<IDXWORDITEMSTRUCT> out;
    std::istringstream in(words);
    std::string w;
    while (in >> w) {
        IDXWORDITEMSTRUCT item{};
        item.length = static_cast<std::uint32_t>(std::min<std::size_t>(w.size(), 99));
        std::memcpy(item.text, w.data(), item.length);
        out.push_back(item);
    }
    return out;
}

}  // namespace

std::vector<unsigned char> opaque_for(const std::string& name) {
    const std::string handle = "obj:" + name;
    const std::string areas[] = {name, "", "", "", ""};  // title, subject, author, location, text
    KSDOPAQUEDATA header{};
    header.objectHandleLength = static_cast<std::uint32_t>(handle.size());
    header.titleLength = static_cast<std::uint32_t>(name.size() + 1);
    header.subjectLength = header.authorLength = header.locationLength = header.textLength = 1;
    std::vector<unsigned char> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    out.insert(out.end(), handle.begin(), handle.end());
    for (const std::string& a : areas) {
        out.insert(out.end(), a.begin(), a.end());
        out.push_back(0);
    }
    return out;
}

std::string title_of(const unsigned char* opaque, std::size_t length) {
    if (length < sizeof(KSDOPAQUEDATA)) return "<short>";
    const auto* o = reinterpret_cast<const KSDOPAQUEDATA*>(opaque);
    return KsdOpaqueTitle(o);
}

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
    if (index_) wx7_index_close(std::move(index_));
    void* handle = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
    ASSERT_NE(handle, nullptr);
    for (const test_document& d : documents) {
        const std::vector<unsigned char> opaque = opaque_for(d.name);
        ASSERT_EQ(IdxDocumentStart(handle, d.time, reinterpret_cast<const KSDOPAQUEDATA*>(opaque.data())), 1);
        for (const auto& [name, words] : d.fields) {
            std::vector<IDXWORDITEMSTRUCT> w = items(words);
            ASSERT_EQ(IdxDocumentAddAttribute(handle, name.c_str(), w.data(), static_cast<std::uint32_t>(w.size())), 1);
            w = items(words);
            ASSERT_EQ(IdxDocumentAddWordStream(handle, w.data(), static_cast<std::uint32_t>(w.size())), 1);
        }
        std::vector<IDXWORDITEMSTRUCT> body = items(d.body);
        ASSERT_EQ(IdxDocumentAddWordStream(handle, body.data(), static_cast<std::uint32_t>(body.size())), 1);
        ASSERT_EQ(IdxDocumentEnd(handle), 1);
    }
    ASSERT_EQ(IdxClose(handle), 1);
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
