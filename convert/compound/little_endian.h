// Little-endian fields of binary formats: compound files, property sets, the
// browsers' cache files.
#pragma once

#include <cstdint>

inline std::uint16_t read_u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t read_u32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t read_u64(const unsigned char* p) {
    return read_u32(p) | (static_cast<std::uint64_t>(read_u32(p + 4)) << 32);
}
