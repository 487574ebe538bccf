// The names of cache files handed out lately: 300 slots of seven characters,
// filled in turn and wrapping to the first after the last. Cache file names
// that differ only in their first character or their extension name the
// same page.
#pragma once

#include <array>
#include <string_view>

class DuplicateRing {
public:
    // Whether `key` (the seven characters after a name's first) is held.
    bool contains(std::string_view key) const;
    // Stores `key` in the next slot.
    void add(std::string_view key);
    void clear();

private:
    static constexpr std::size_t kSlots = 300;
    static constexpr std::size_t kChars = 7;
    std::array<std::array<char, kChars + 1>, kSlots> slots_{};
    std::size_t position_ = 0;
};
