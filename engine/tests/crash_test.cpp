// A process building an index is killed (SIGKILL) at arbitrary moments, over
// and over; after every kill the directory opens on a complete version and
// every document of it can be looked up. A process creating a new index is
// killed anywhere in the creation; the next creation always succeeds and
// holds nothing of what was there before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

#include "IDX.h"
#include "datafile.h"
#include "dataset.h"
#include "idx_fixture.h"
#include "platform/process.h"

namespace {

std::string helper() { return std::filesystem::path(testsupport::app_dir()).parent_path() / "tests" / "engine_helper"; }

// Checks one surviving version: returns its version and document count.
std::pair<std::int32_t, std::size_t> check_version(const std::string& dir) {
    std::int32_t version = -1;
    auto index = wx7_index_open(dir, false, &version);
    EXPECT_TRUE(index) << "the dataset does not open";
    if (!index) return {-1, 0};
    std::set<std::string> titles;
    std::size_t ends = 0;
    for (const auto& [word, locations] : enginetest::all_words(index.get())) {
        if (word != " - ENDDOC - ") continue;
        for (std::uint32_t l : locations) {
            ++ends;
            wx7_doc_info info{};
            unsigned char data[256];
            EXPECT_EQ(wx7_doc_lookup(index.get(), l, &info, data, sizeof data), 0) << l;
            EXPECT_EQ(info.first + info.position, l);
            titles.insert(KsdOpaqueTitle(reinterpret_cast<const KSDOPAQUEDATA*>(data)));
            EXPECT_LE(l, index->maxloc);
        }
    }
    EXPECT_EQ(titles.size(), ends) << "every document end belongs to its own document";
    return {version, ends};
}

// The version the parameter file names (0 before the first commit).
std::int32_t published_version(const std::string& dir) {
    int created = 0;
    auto ds = wx7_dataset_open(dir + "/dataset", &created, 0, 0);
    return ds ? wx7_param_parse_int(wx7_dataset_get_param(ds.get(), "version", "0")) : 0;
}

TEST(Crash, KilledBuilderLeavesAReadableVersion) {
    enginetest::Directories dirs;
    std::mt19937 random(20240611);
    std::int32_t last_version = 0;
    std::size_t last_documents = 0;
    for (int round = 0; round < 10; ++round) {
        auto builder = plat::spawn_program(helper(), {"build", std::to_string(round + 1)});
        ASSERT_TRUE(builder) << helper();
        // Every round gets past one commit, then dies at an arbitrary moment.
        while (published_version(dirs.build) <= last_version && builder->running()) usleep(5000);
        usleep(static_cast<useconds_t>(random() % 200000));
        builder->kill();
        int code = 0;
        builder->wait(plat::INFINITE, &code);
        ASSERT_EQ(code, 128 + 9) << "the builder stopped on its own";
        // The check the search side makes, then the whole version.
        EXPECT_EQ(IdxIndexExists(), 0);  // SearchLocation is the other, empty directory
        auto [version, documents] = check_version(dirs.build);
        ASSERT_GT(version, last_version);
        ASSERT_GE(documents, last_documents);
        last_version = version;
        last_documents = documents;
    }
    // Ten commits or more: the fifth tier was due and at least one whole
    // propagation (three bucket steps and a consolidation) ran among them.
    EXPECT_GE(last_version, 10);
}

// Runs the creation helper to its end or to its death; the exit code.
int create(int documents, const std::string& crash_at = {}) {
    std::vector<std::string> environment;
    if (!crash_at.empty()) environment.push_back("ORVANE_CRASH_AT=" + crash_at);
    auto creator = plat::spawn_program(helper(), {"create", std::to_string(documents)}, nullptr, &environment);
    EXPECT_TRUE(creator) << helper();
    int code = -1;
    if (creator) creator->wait(plat::INFINITE, &code);
    return code;
}

TEST(Crash, CreationCutShortAnywhereLeavesADirectoryTheNextCreationTakes) {
    enginetest::Directories dirs;
    std::mt19937 random(20261217);
    // Killed right after the new parameter file is in place (before the
    // files it names exist), halfway through deleting the index it replaces
    // (parameter file gone, index files still there), or at a random moment.
    for (const std::string crash_at : {"dataset-created", "dataset-destroying", "", "", "", "", ""}) {
        ASSERT_EQ(create(30), 0);
        if (crash_at.empty()) {
            auto creator = plat::spawn_program(helper(), {"create", "30"});
            ASSERT_TRUE(creator);
            usleep(static_cast<useconds_t>(random() % 60000));
            creator->kill();
            creator->wait(plat::INFINITE);
        } else {
            ASSERT_EQ(create(30, crash_at), 128 + 9) << crash_at;
        }
        ASSERT_EQ(create(2), 0) << crash_at;
        auto [version, documents] = check_version(dirs.build);
        EXPECT_EQ(documents, 2u) << crash_at;
    }
}

}  // namespace
