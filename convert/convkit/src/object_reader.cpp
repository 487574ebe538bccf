#include "object_reader.h"

#include <algorithm>
#include <new>

#include "convkit.h"

namespace convkit {

namespace {

// Most documents fit the first read; larger ones double the buffer.
constexpr std::size_t first_capacity = 64 * 1024;

}  // namespace

void ObjectBytes::grow(std::size_t capacity) {
    auto* grown = static_cast<char*>(std::realloc(data_.get(), capacity));
    if (!grown) throw std::bad_alloc();
    static_cast<void>(data_.release());  // realloc has taken the old block
    data_.reset(grown);
    capacity_ = capacity;
}

std::int32_t ObjectBytes::read(void* io) {
    auto* header = static_cast<RIO_HEADER*>(io);
    size_ = 0;
    truncated_ = false;
    while (size_ < DA_MAX_INPUT) {
        if (size_ == capacity_) grow(std::min(std::max(first_capacity, capacity_ * 2), DA_MAX_INPUT));
        const auto want = static_cast<std::uint32_t>(capacity_ - size_);
        std::uint32_t got = 0;
        const std::int32_t result =
            header->read(io, reinterpret_cast<unsigned char*>(data_.get() + size_), want, &got);
        if (result == AGENT_END_OF_DATA) got = 0;
        else if (result != 0 || got > want) return DA_ERR_READ;
        if (got == 0) return DA_OK;  // a reader that delivers nothing has nothing more
        size_ += got;
    }
    // One byte more tells whether the object goes on.
    unsigned char probe;
    std::uint32_t got = 0;
    truncated_ = header->read(io, &probe, 1, &got) == 0 && got > 0;
    return DA_OK;
}

}  // namespace convkit
