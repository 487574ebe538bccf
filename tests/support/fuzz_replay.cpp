#include "fuzz_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <vector>

#include "temp_home.h"

namespace testsupport {

void replay_fuzz_inputs(const std::string& fuzz_dir, const std::string& corpus, FuzzEntry entry,
                        const std::vector<std::string>& more_dirs) {
    std::vector<std::filesystem::path> dirs = {std::filesystem::path(fuzz_dir) / "seeds" / corpus,
                                               std::filesystem::path(fuzz_dir) / "regressions" / corpus};
    dirs.insert(dirs.end(), more_dirs.begin(), more_dirs.end());
    std::vector<std::filesystem::path> files;
    for (const auto& dir : dirs) {
        if (!std::filesystem::exists(dir)) continue;
        for (const auto& item : std::filesystem::directory_iterator(dir))
            if (item.is_regular_file()) files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty()) << "no inputs for " << corpus << " in " << fuzz_dir;
    for (const auto& file : files) {
        // A crash ends the program before a trace is shown: name the input first.
        std::cerr << "fuzz input " << file.string() << std::endl;
        const std::string data = read_file(file.string());
        entry(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
}

}  // namespace testsupport
