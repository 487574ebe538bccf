// One fuzz input through the query parser, or through a whole search over
// a small index. Shared by the libFuzzer targets and the regression test
// that replays the inputs kept under regressions/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace queryfuzz {

// Parses the input (after its first byte, which sizes the error buffer)
// against a small vocabulary and checks the tree.
void parse_one(const std::uint8_t* data, std::size_t size);

// Builds the small index that search_one searches (once per process).
void search_setup();

// Runs a search: the query up to the first line feed, the ranking text
// after it; fetches every result and the hit words, and ends the search.
void search_one(const std::uint8_t* data, std::size_t size);

}  // namespace queryfuzz
