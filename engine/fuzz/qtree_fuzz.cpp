// libFuzzer target: query text through the parser.
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    queryfuzz::parse_one(data, size);
    return 0;
}
