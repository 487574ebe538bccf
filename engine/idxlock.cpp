// The cross-process index mutex "Idx Private Mutex": a search holds it from
// start to end; the index swap and the existence check hold it briefly.
#include <mutex>
#include <set>
#include <string>

#include "IDX.h"
#include "platform/errors.h"
#include "platform/named_mutex.h"

namespace {

// Live lock handles, so that a handle that is not one is refused like a
// closed handle instead of being freed. Searches run on worker threads.
std::mutex g_handles_guard;
std::set<void*> g_handles;

std::string error_text(std::uint32_t code) {
    std::string text;
    GetSystemErrorString(static_cast<int>(code), &text);
    return text;
}

}  // namespace

void* IdxLock() {
    std::uint32_t error = 0;
    std::unique_ptr<plat::NamedMutex> mutex = plat::NamedMutex::open("Idx Private Mutex", &error);
    if (!mutex) {
        IDX_LOG("idxlock", "KSD_IDX: Could not open mutex\r\n%sOpenMutex  rc = %ld", error_text(error).c_str(),
                static_cast<long>(error));
        return nullptr;
    }
    // An abandoned mutex (its holder died) is taken over like a released one.
    if (mutex->lock(plat::INFINITE) == plat::NamedMutex::Wait::failed) {
        const std::uint32_t code = plat::get_last_error();
        IDX_LOG("idxlock", "KSD_IDX: Error waiting for object\r\n%s\r\nWaitForSingleObject  rc = %ld",
                error_text(code).c_str(), static_cast<long>(code));
        return nullptr;
    }
    std::lock_guard guard(g_handles_guard);
    void* handle = mutex.release();
    g_handles.insert(handle);
    return handle;
}

int IdxUnlock(void* lock) {
    bool known;
    {
        std::lock_guard guard(g_handles_guard);
        known = g_handles.erase(lock) == 1;
    }
    if (!known) {
        IDX_LOG("idxlock", "KSD_IDX: IdxUnlock() - Error closing mutex handle.\r\n%s\r\nCloseHandle rc = %ld",
                error_text(plat::ERROR_INVALID_HANDLE).c_str(), static_cast<long>(plat::ERROR_INVALID_HANDLE));
        return 0;
    }
    auto* mutex = static_cast<plat::NamedMutex*>(lock);
    if (!mutex->unlock()) {
        IDX_LOG("idxlock", "KSD_IDX: IdxUnlock() - Error releasing mutex.\r\n%s\r\nReleaseMutex rc = %ld",
                error_text(plat::ERROR_NOT_OWNER).c_str(), static_cast<long>(plat::ERROR_NOT_OWNER));
    }
    delete mutex;
    return 1;
}
