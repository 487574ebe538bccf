// Named shared memory and named auto-reset events between processes of one
// home (the conversion channel uses both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// A named block of shared memory (POSIX shm), zero-filled when first created.
// Creating a name that exists opens the same block (grown to `size` when it
// is smaller). The name disappears when its last user closes it; users that
// still map it keep their mapping.
class SharedMemory {
public:
    static std::unique_ptr<SharedMemory> create(std::string_view name, std::size_t size,
                                                std::uint32_t* error = nullptr);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    SharedMemory(void* data, std::size_t size, int fd, std::string name)
        : data_(data), size_(size), fd_(fd), name_(std::move(name)) {}
    void* data_;
    std::size_t size_;
    int fd_;  // holds a shared flock while this user is open
    std::string name_;
};

// A named auto-reset event: set() wakes exactly one waiter, or the next one
// to wait; setting an already set event changes nothing. One flag word in
// shared memory, changed atomically and slept on with a futex, so a process
// dying anywhere in a call does not wedge the others.
class NamedEvent {
public:
    enum class Wait { signaled, timeout, failed };

    static std::unique_ptr<NamedEvent> create(std::string_view name, std::uint32_t* error = nullptr);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool set();
    bool reset();
    Wait wait(std::uint32_t timeout_ms);

    struct Shared;

private:
    explicit NamedEvent(std::unique_ptr<SharedMemory> memory);
    std::unique_ptr<SharedMemory> memory_;
};

}  // namespace plat
