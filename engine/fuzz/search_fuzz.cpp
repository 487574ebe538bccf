// libFuzzer target: a query and a ranking text through IdxStartSearch over a
// small index, with every result fetched.
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    queryfuzz::search_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    queryfuzz::search_one(data, size);
    return 0;
}
