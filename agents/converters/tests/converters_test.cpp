// The shipped converters over their fuzz seeds and every input the fuzzers
// once failed on (fuzz/run.sh): valid files, concatenated streams, a
// decompression bomb, a book with references that lead nowhere.
#include <gtest/gtest.h>

#include "fuzz_inputs.h"
#include "fuzz_replay.h"

TEST(ShippedConverter, InputsStayWithinTheLimits) {
    testsupport::replay_fuzz_inputs(CONVERTER_FUZZ_DIR, CONVERTER_CORPUS, converterfuzz::convert_one);
}
