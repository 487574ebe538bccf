#include "duplicate_ring.h"

#include <algorithm>
#include <cstring>

bool DuplicateRing::contains(std::string_view key) const {
    key = key.substr(0, kChars);
    return std::any_of(slots_.begin(), slots_.end(), [&](const auto& slot) {
        return std::strlen(slot.data()) == key.size() && key.compare(0, key.size(), slot.data(), key.size()) == 0;
    });
}

void DuplicateRing::add(std::string_view key) {
    key = key.substr(0, kChars);
    auto& slot = slots_[position_];
    slot.fill('\0');
    key.copy(slot.data(), key.size());
    position_ = (position_ + 1) % kSlots;
}

void DuplicateRing::clear() {
    for (auto& slot : slots_) slot.fill('\0');
    position_ = 0;
}
