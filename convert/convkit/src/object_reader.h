// Reading a document's bytes through its redirected-input object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace convkit {

// The bytes of one object, read whole (at most DA_MAX_INPUT). The buffer
// grows geometrically with realloc (large blocks move by remapping, not by
// copying) and is never cleared before a read: a document costs what its own
// bytes cost, not the size of the largest read.
class ObjectBytes {
public:
    // Reads the object behind `io` (a record that begins with a RIO_HEADER)
    // from its current position, replacing what was held. DA_OK or
    // DA_ERR_READ.
    std::int32_t read(void* io);

    std::string_view view() const { return {data_.get(), size_}; }

    // The object went on beyond DA_MAX_INPUT.
    bool truncated() const { return truncated_; }

private:
    void grow(std::size_t capacity);

    struct Free {
        void operator()(char* data) const { std::free(data); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool truncated_ = false;
};

}  // namespace convkit
