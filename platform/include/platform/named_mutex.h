// Named mutexes shared between processes of one home.
//
// A named mutex is a lock file in the run-time directory held with flock().
// The kernel releases the lock of a process that dies; the next owner sees
// that as an abandoned mutex, as the original platform reported it. Like the
// original, ownership is per thread and recursive.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace plat {

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

class NamedMutex {
public:
    enum class Wait { acquired, abandoned, timeout, failed };

    // Creates the mutex or opens the existing one. Null with *error set when
    // the lock file cannot be created.
    static std::unique_ptr<NamedMutex> open(std::string_view name, std::uint32_t* error = nullptr);

    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Waits for ownership; `timeout_ms` INFINITE waits without limit.
    Wait lock(std::uint32_t timeout_ms = INFINITE);

    // Releases one level of ownership; false when the calling thread does
    // not own the mutex.
    bool unlock();

    struct State;

private:
    explicit NamedMutex(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace plat
