// Replays the fuzz seeds and every input the fuzzers once failed on.
#include <gtest/gtest.h>

#include "fuzz_inputs.h"
#include "fuzz_replay.h"

namespace {

TEST(FuzzRegressionTest, ParserInputs) { testsupport::replay_fuzz_inputs(QUERY_FUZZ_DIR, "parse", queryfuzz::parse_one); }

TEST(FuzzRegressionTest, SearchInputs) {
    testsupport::replay_fuzz_inputs(QUERY_FUZZ_DIR, "search", queryfuzz::search_one);
}

}  // namespace
