// Replays the fuzz seeds and every input the fuzzers once failed on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz_inputs.h"

namespace {

std::vector<std::filesystem::path> inputs(const std::string& target) {
    std::vector<std::filesystem::path> files;
    for (const char* kind : {"seeds", "regressions"}) {
        const std::filesystem::path dir = std::filesystem::path(QUERY_FUZZ_DIR) / kind / target;
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
}

std::vector<std::uint8_t> bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replay(const std::string& target, void (*one)(const std::uint8_t*, std::size_t)) {
    const auto files = inputs(target);
    EXPECT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        const std::vector<std::uint8_t> data = bytes(f);
        one(data.data(), data.size());
    }
}

TEST(FuzzRegressionTest, ParserInputs) { replay("parse", queryfuzz::parse_one); }

TEST(FuzzRegressionTest, SearchInputs) { replay("search", queryfuzz::search_one); }

}  // namespace
