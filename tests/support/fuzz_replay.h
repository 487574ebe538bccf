// Replays fuzz inputs in a regression test: every file of
// <fuzz dir>/seeds/<corpus>/ and <fuzz dir>/regressions/<corpus>/ through the
// entry point the libFuzzer target calls (tests/support/libfuzzer.sh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using FuzzEntry = void (*)(const std::uint8_t* data, std::size_t size);

// `more_dirs` are other directories the fuzz script gives the target.
// Inputs run in name order, each named on stderr first; an entry point
// reports a broken rule by aborting, which fails the test program. Expects
// at least one input.
void replay_fuzz_inputs(const std::string& fuzz_dir, const std::string& corpus, FuzzEntry entry,
                        const std::vector<std::string>& more_dirs = {});

}  // namespace testsupport
