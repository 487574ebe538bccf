// Named mutexes: a lock file held with flock() plus an in-process gate.
//
// All NamedMutex objects of one name in a process share one State: its gate
// (std::mutex + condition) decides which thread may hold the file lock, and
// the owner may lock again recursively. While a thread owns the mutex the
// lock file holds the owner's process id; a release empties it. A process
// or thread that ends while owning leaves the id behind, which tells the
// next owner that the mutex was abandoned.
#include "platform/named_mutex.h"

#include "platform/errors.h"
#include "platform/exceptions.h"
#include "platform/home.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {

struct NamedMutex::State {
    std::string path;
    int fd = -1;
    std::mutex gate;
    std::condition_variable released;
    bool busy = false;  // a thread owns the mutex or is taking the file lock
    std::thread::id owner;
    std::uint32_t depth = 0;

    ~State() {
        if (fd >= 0) close(fd);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

std::mutex states_mutex;
std::map<std::string, std::weak_ptr<NamedMutex::State>> states;

// Releases the file lock without emptying the file, so the next owner sees
// the mutex as abandoned. The caller holds the gate.
void abandon(NamedMutex::State& state) {
    flock(state.fd, LOCK_UN);
    state.owner = {};
    state.depth = 0;
    state.busy = false;
    state.released.notify_all();
}

// Set once the thread's list below is destroyed. Trivially destructible, so
// it stays readable while the process runs its static destructors (the log's
// completion lines are written under a named mutex then).
thread_local bool owned_list_destroyed = false;

// The mutexes the current thread owns; whatever it still owns when it ends
// is abandoned, as the original platform does for a thread that exits.
struct OwnedByThread {
    std::vector<std::weak_ptr<NamedMutex::State>> states;
    ~OwnedByThread() {
        owned_list_destroyed = true;
        for (auto& weak : states) {
            auto state = weak.lock();
            if (!state) continue;
            std::lock_guard lock(state->gate);
            if (state->busy && state->owner == std::this_thread::get_id()) abandon(*state);
        }
    }
};
thread_local OwnedByThread owned_by_thread;

void note_owned(const std::shared_ptr<NamedMutex::State>& state) {
    if (owned_list_destroyed) return;  // the thread is ending; nothing is left to abandon for it
    auto& list = owned_by_thread.states;
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& weak) { return weak.expired(); }), list.end());
    bool known = std::any_of(list.begin(), list.end(), [&](auto& weak) { return weak.lock() == state; });
    if (!known) list.push_back(state);
}

// Takes the file lock, polling when the wait is limited.
NamedMutex::Wait lock_file(int fd, Clock::time_point deadline, bool unlimited) {
    if (unlimited) {
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return NamedMutex::Wait::failed;
        return NamedMutex::Wait::acquired;
    }
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return NamedMutex::Wait::acquired;
        if (errno != EWOULDBLOCK && errno != EINTR) return NamedMutex::Wait::failed;
        auto now = Clock::now();
        if (now >= deadline) return NamedMutex::Wait::timeout;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
    }
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::open(std::string_view name, std::uint32_t* error) {
    std::string path;
    try {
        path = runtime_dir() + "/" + object_name(name).substr(1) + ".lock";
    } catch (const FileException&) {
        if (error) *error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    std::lock_guard lock(states_mutex);
    std::shared_ptr<State> state = states[path].lock();
    if (!state) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (error) *error = error_from_errno(errno);
            return nullptr;
        }
        state = std::make_shared<State>();
        state->path = path;
        state->fd = fd;
        states[path] = state;
        for (auto it = states.begin(); it != states.end();) it = it->second.expired() ? states.erase(it) : ++it;
    }
    if (error) *error = ERROR_SUCCESS;
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(state)));
}

NamedMutex::NamedMutex(std::shared_ptr<State> state) : state_(std::move(state)) {}

NamedMutex::~NamedMutex() = default;

NamedMutex::Wait NamedMutex::lock(std::uint32_t timeout_ms) {
    State& state = *state_;
    bool unlimited = timeout_ms == INFINITE;
    auto deadline = unlimited ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeout_ms);
    {
        std::unique_lock lock(state.gate);
        if (state.busy && state.owner == std::this_thread::get_id()) {
            ++state.depth;
            return Wait::acquired;
        }
        auto free = [&] { return !state.busy; };
        if (unlimited) {
            state.released.wait(lock, free);
        } else if (!state.released.wait_until(lock, deadline, free)) {
            return Wait::timeout;
        }
        state.busy = true;
        state.owner = std::this_thread::get_id();
    }
    auto give_up = [&](Wait result) {
        std::lock_guard lock(state.gate);
        state.busy = false;
        state.owner = {};
        state.released.notify_one();
        return result;
    };
    if (Wait taken = lock_file(state.fd, deadline, unlimited); taken != Wait::acquired) return give_up(taken);

    struct stat info;
    bool abandoned = fstat(state.fd, &info) == 0 && info.st_size > 0;
    std::string pid = std::to_string(getpid()) + "\n";
    // An abandoned id may be longer than ours: it goes before ours is written.
    if ((abandoned && ftruncate(state.fd, 0) != 0) ||
        pwrite(state.fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        flock(state.fd, LOCK_UN);
        return give_up(Wait::failed);
    }
    {
        std::lock_guard lock(state.gate);
        state.depth = 1;
    }
    note_owned(state_);
    return abandoned ? Wait::abandoned : Wait::acquired;
}

bool NamedMutex::unlock() {
    State& state = *state_;
    std::lock_guard lock(state.gate);
    if (!state.busy || state.owner != std::this_thread::get_id() || state.depth == 0) return false;
    if (--state.depth > 0) return true;
    if (ftruncate(state.fd, 0) != 0) {
        // The id stays in the file and the next owner takes the mutex for
        // abandoned: the safe reading of a release that could not be recorded.
    }
    flock(state.fd, LOCK_UN);
    state.busy = false;
    state.owner = {};
    state.released.notify_one();
    return true;
}

}  // namespace plat
