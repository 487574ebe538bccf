// Named shared memory and auto-reset events.
#include "platform/shared_memory.h"

#include "platform/errors.h"
#include "platform/home.h"
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace plat {

namespace {

void set_error(std::uint32_t* error, std::uint32_t code) {
    if (error) *error = code;
}

// Every user holds a shared flock on the object while it is open. The one
// who closes last can take it exclusively and unlinks the name; an opener
// that raced with that unlink finds its object without links and retries.
int open_object(const std::string& name, std::uint32_t* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            set_error(error, error_from_errno(errno));
            return -1;
        }
        struct stat info;
        int locked;
        while ((locked = flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
        }
        if (locked != 0 || fstat(fd, &info) != 0) {
            set_error(error, error_from_errno(errno));
            close(fd);
            return -1;
        }
        // An object of this name made by someone else is not ours to trust.
        if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
            set_error(error, ERROR_ACCESS_DENIED);
            close(fd);
            return -1;
        }
        if (info.st_nlink > 0) return fd;
        close(fd);
    }
    set_error(error, ERROR_SHARING_VIOLATION);
    return -1;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::create(std::string_view name, std::size_t size, std::uint32_t* error) {
    if (size == 0) {
        set_error(error, ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string object = object_name(name);
    int fd = open_object(object, error);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || (static_cast<std::size_t>(info.st_size) < size &&
                                  ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        set_error(error, error_from_errno(errno));
        close(fd);
        return nullptr;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        set_error(error, error_from_errno(errno));
        close(fd);
        return nullptr;
    }
    set_error(error, ERROR_SUCCESS);
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, fd, std::move(object)));
}

SharedMemory::~SharedMemory() {
    munmap(data_, size_);
    struct stat info;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && fstat(fd_, &info) == 0 && info.st_nlink > 0) shm_unlink(name_.c_str());
    close(fd_);
}

struct NamedEvent::Shared {
    // 1 while set. Waiters sleep on this word itself with a futex: the
    // kernel keeps no state for a sleeper, so a process killed while waiting
    // leaves nothing behind that could block the next set(). A new block is
    // zero-filled, so an event starts clear.
    std::uint32_t signaled;
};

std::unique_ptr<NamedEvent> NamedEvent::create(std::string_view name, std::uint32_t* error) {
    auto memory = SharedMemory::create("event:" + std::string(name), sizeof(Shared), error);
    if (!memory) return nullptr;
    return std::unique_ptr<NamedEvent>(new NamedEvent(std::move(memory)));
}

NamedEvent::NamedEvent(std::unique_ptr<SharedMemory> memory) : memory_(std::move(memory)) {}

NamedEvent::~NamedEvent() = default;

bool NamedEvent::set() {
    Shared& shared = *static_cast<Shared*>(memory_->data());
    std::atomic_ref<std::uint32_t>(shared.signaled).store(1);
    // Every sleeper wakes and exactly one of them consumes the signal.
    syscall(SYS_futex, &shared.signaled, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    return true;
}

bool NamedEvent::reset() {
    Shared& shared = *static_cast<Shared*>(memory_->data());
    std::atomic_ref<std::uint32_t>(shared.signaled).store(0);
    return true;
}

NamedEvent::Wait NamedEvent::wait(std::uint32_t timeout_ms) {
    Shared& shared = *static_cast<Shared*>(memory_->data());
    std::atomic_ref<std::uint32_t> signaled(shared.signaled);
    bool unlimited = timeout_ms == INFINITE;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeout_ms);
    for (;;) {
        if (signaled.exchange(0)) return Wait::signaled;
        // Sleeps in slices of at most 200 ms while the flag is clear.
        auto slice = std::chrono::nanoseconds(std::chrono::milliseconds(200));
        if (!unlimited) {
            auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::nanoseconds::zero()) return Wait::timeout;
            slice = std::min<std::chrono::nanoseconds>(slice, left);
        }
        struct timespec relative = {static_cast<time_t>(slice.count() / 1000000000),
                                    static_cast<long>(slice.count() % 1000000000)};
        syscall(SYS_futex, &shared.signaled, FUTEX_WAIT, 0, &relative, nullptr, 0);
    }
}

}  // namespace plat
