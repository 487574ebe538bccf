// The libFuzzer target of every fuzz script (tests/support/libfuzzer.sh).
// Each area keeps its entry points in a fuzz_inputs.h on the include path;
// a target is this file built with FUZZ_ENTRY naming the function that takes
// one input and, when given, FUZZ_SETUP the one that prepares the process.
#include <cstddef>
#include <cstdint>

#include "fuzz_inputs.h"

#ifdef FUZZ_SETUP
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_SETUP();
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FUZZ_ENTRY(data, size);
    return 0;
}
