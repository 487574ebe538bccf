// The owner of a run that has no window (the command-line harness, tests,
// benchmarks): it notes the run's end and any failure, asks nobody, and lets
// a thread wait for the end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "index_owner.h"

class CWaitingIndexOwner : public CIndexOwner {
public:
    void OnIndexComplete(CIndex& run) override;
    void OnIndexFailure(std::uint32_t message) override;

    // Waits up to `ms` for the end of the run; true once it has ended.
    bool WaitEnded(std::uint32_t ms);

    // IDS_DISK_FULL or IDS_OUT_OF_MEMORY after a failure, else 0.
    std::uint32_t Failure() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::uint32_t failure_ = 0;
};
