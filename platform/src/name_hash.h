// A stable 64-bit hash of a name (FNV-1a), for file and object names that
// must be the same in every process and every build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

inline std::uint64_t name_hash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The hash as 16 lower-case hex digits.
inline std::string name_hash_text(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t hash = name_hash(text);
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) out[i] = digits[hash & 0xF];
    return out;
}

}  // namespace plat
