// Named shared memory and auto-reset events.
#include "platform/shared_memory.h"

#include "platform/errors.h"
#include "platform/home.h"
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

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
    std::uint32_t state;  // 0 new, 1 being set up, 2 ready
    std::uint32_t signaled;
    pthread_mutex_t mutex;
    pthread_cond_t condition;
};

namespace {

constexpr std::uint32_t event_new = 0;
constexpr std::uint32_t event_setting_up = 1;
constexpr std::uint32_t event_ready = 2;

// The first user sets up the mutex and condition; the others wait for that.
bool set_up(NamedEvent::Shared& shared) {
    std::atomic_ref<std::uint32_t> state(shared.state);
    std::uint32_t expected = event_new;
    if (state.compare_exchange_strong(expected, event_setting_up)) {
        pthread_mutexattr_t mutex_attributes;
        pthread_mutexattr_init(&mutex_attributes);
        pthread_mutexattr_setpshared(&mutex_attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&mutex_attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&shared.mutex, &mutex_attributes);
        pthread_mutexattr_destroy(&mutex_attributes);
        pthread_condattr_t condition_attributes;
        pthread_condattr_init(&condition_attributes);
        pthread_condattr_setpshared(&condition_attributes, PTHREAD_PROCESS_SHARED);
        pthread_condattr_setclock(&condition_attributes, CLOCK_MONOTONIC);
        pthread_cond_init(&shared.condition, &condition_attributes);
        pthread_condattr_destroy(&condition_attributes);
        shared.signaled = 0;
        state.store(event_ready, std::memory_order_release);
        return true;
    }
    for (int i = 0; i < 5000 && state.load(std::memory_order_acquire) != event_ready; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return state.load(std::memory_order_acquire) == event_ready;
}

// Takes the event's mutex; a holder that died leaves it consistent, since
// the flag is always valid.
bool take(pthread_mutex_t* mutex) {
    int result = pthread_mutex_lock(mutex);
    if (result == EOWNERDEAD) result = pthread_mutex_consistent(mutex);
    return result == 0;
}

struct timespec monotonic_after(std::chrono::nanoseconds span) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::int64_t total = static_cast<std::int64_t>(now.tv_nsec) + span.count();
    return {now.tv_sec + static_cast<time_t>(total / 1000000000), static_cast<long>(total % 1000000000)};
}

bool before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

std::unique_ptr<NamedEvent> NamedEvent::create(std::string_view name, std::uint32_t* error) {
    auto memory = SharedMemory::create("event:" + std::string(name), sizeof(Shared), error);
    if (!memory) return nullptr;
    if (!set_up(*static_cast<Shared*>(memory->data()))) {
        set_error(error, ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::unique_ptr<NamedEvent>(new NamedEvent(std::move(memory)));
}

NamedEvent::NamedEvent(std::unique_ptr<SharedMemory> memory) : memory_(std::move(memory)) {}

NamedEvent::~NamedEvent() = default;

bool NamedEvent::set() {
    Shared& shared = *static_cast<Shared*>(memory_->data());
    if (!take(&shared.mutex)) return false;
    shared.signaled = 1;
    // Every waiter wakes and exactly one of them consumes the signal; the
    // others wait on. This also survives waiters that died inside the wait.
    pthread_cond_broadcast(&shared.condition);
    pthread_mutex_unlock(&shared.mutex);
    return true;
}

bool NamedEvent::reset() {
    Shared& shared = *static_cast<Shared*>(memory_->data());
    if (!take(&shared.mutex)) return false;
    shared.signaled = 0;
    pthread_mutex_unlock(&shared.mutex);
    return true;
}

NamedEvent::Wait NamedEvent::wait(std::uint32_t timeout_ms) {
    Shared& shared = *static_cast<Shared*>(memory_->data());
    bool unlimited = timeout_ms == INFINITE;
    struct timespec deadline = monotonic_after(std::chrono::milliseconds(unlimited ? 0 : timeout_ms));
    if (!take(&shared.mutex)) return Wait::failed;
    while (!shared.signaled) {
        // Waits in slices so that a wake-up lost with a dead process costs
        // at most one slice.
        struct timespec until = monotonic_after(std::chrono::milliseconds(200));
        if (!unlimited && before(deadline, until)) until = deadline;
        int result = pthread_cond_timedwait(&shared.condition, &shared.mutex, &until);
        if (result == EOWNERDEAD) result = pthread_mutex_consistent(&shared.mutex);
        if (result != 0 && result != ETIMEDOUT) {
            pthread_mutex_unlock(&shared.mutex);
            return Wait::failed;
        }
        if (!shared.signaled && !unlimited && !before(monotonic_after({}), deadline)) {
            pthread_mutex_unlock(&shared.mutex);
            return Wait::timeout;
        }
    }
    shared.signaled = 0;
    pthread_mutex_unlock(&shared.mutex);
    return Wait::signaled;
}

}  // namespace plat
