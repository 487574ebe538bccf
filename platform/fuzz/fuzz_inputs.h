// One fuzz input through the settings store's hive file parser. Shared by
// the libFuzzer target (run.sh) and the regression test that replays the
// inputs kept under seeds/ and regressions/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hivefuzz {

// Parses the input as a hive file. A failure must name its line; a tree
// must be well-formed (names unique without case, keys named) and survive
// format -> parse unchanged, and its file must be plain ASCII that formats
// back to itself. Aborts when a rule is broken.
void hive_one(const std::uint8_t* data, std::size_t size);

}  // namespace hivefuzz
