// Replays the hive fuzz seeds and every input the fuzzer once failed on
// (fuzz/run.sh) through the same entry point.
#include <gtest/gtest.h>

#include "fuzz_inputs.h"
#include "fuzz_replay.h"

namespace {

TEST(HiveFuzzRegression, InputsParseOrFailByLineAndRoundTrip) {
    testsupport::replay_fuzz_inputs(HIVE_FUZZ_DIR, "hive", hivefuzz::hive_one);
}

}  // namespace
