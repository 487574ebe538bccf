// Little-endian fields of binary document formats, read with bounds checks:
// a field that does not lie wholly inside the bytes reads as 0, so parsers
// test has() where the structure depends on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace convkit {

class Fields {
public:
    Fields() = default;
    explicit Fields(std::string_view bytes) : bytes_(bytes) {}
    explicit Fields(const std::vector<unsigned char>& bytes)
        : bytes_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

    std::size_t size() const { return bytes_.size(); }
    bool has(std::size_t at, std::size_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }

    std::uint8_t u8(std::size_t at) const { return has(at, 1) ? static_cast<std::uint8_t>(bytes_[at]) : 0; }
    std::uint16_t u16(std::size_t at) const {
        return has(at, 2) ? static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8) : 0;
    }
    std::uint32_t u32(std::size_t at) const {
        return has(at, 4) ? byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | std::uint32_t{byte(at + 3)} << 24 : 0;
    }
    double f64(std::size_t at) const {
        if (!has(at, 8)) return 0;
        std::uint64_t bits = u32(at) | std::uint64_t{u32(at + 4)} << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // `count` bytes from `at`, or as many as there are.
    std::string_view bytes(std::size_t at, std::size_t count) const {
        return at > bytes_.size() ? std::string_view() : bytes_.substr(at, count);
    }

private:
    std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }

    std::string_view bytes_;
};

}  // namespace convkit
