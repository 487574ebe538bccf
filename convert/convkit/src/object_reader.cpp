#include "object_reader.h"

#include <algorithm>

#include "convkit.h"

namespace convkit {

std::int32_t read_object(void* io, std::string& bytes, bool& truncated) {
    constexpr std::size_t slice = 1u << 20;
    auto* header = static_cast<RIO_HEADER*>(io);
    bytes.clear();
    truncated = false;
    while (bytes.size() < DA_MAX_INPUT) {
        std::size_t had = bytes.size();
        auto want = static_cast<std::uint32_t>(std::min(slice, DA_MAX_INPUT - had));
        bytes.resize(had + want);
        std::uint32_t got = 0;
        std::int32_t result = header->read(io, reinterpret_cast<unsigned char*>(bytes.data() + had), want, &got);
        if (result == AGENT_END_OF_DATA) got = 0;
        else if (result != 0 || got > want) return DA_ERR_READ;
        bytes.resize(had + got);
        if (got == 0) return DA_OK;  // a reader that delivers nothing has nothing more
    }
    // One byte more tells whether the object goes on.
    unsigned char probe;
    std::uint32_t got = 0;
    truncated = header->read(io, &probe, 1, &got) == 0 && got > 0;
    return DA_OK;
}

}  // namespace convkit
