#include "waiting_owner.h"

#include <chrono>

void CWaitingIndexOwner::OnIndexComplete(CIndex&) {
    std::lock_guard lock(mutex_);
    done_ = true;
    ended_.notify_all();
}

void CWaitingIndexOwner::OnIndexFailure(std::uint32_t message) {
    std::lock_guard lock(mutex_);
    failure_ = message;
}

bool CWaitingIndexOwner::WaitEnded(std::uint32_t ms) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; });
}

std::uint32_t CWaitingIndexOwner::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}
