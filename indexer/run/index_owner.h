// What an indexing run tells the one who started it. The indexer's status
// window implements it; so do the command-line harness and the tests.
#pragma once

#include <cstdint>

class CIndex;

class CIndexOwner {
public:
    virtual ~CIndexOwner() = default;

    // The run has ended, whatever the reason (the completion message). Called
    // on the run thread after the thread-exit event, before the thread
    // returns; the counters are final. The owner may delete the run here or
    // later from its own thread (the destructor then waits for the thread).
    virtual void OnIndexComplete(CIndex& run) = 0;

    // A disk (IDS_DISK_FULL) or memory (IDS_OUT_OF_MEMORY) failure ended the
    // run. Called on the run thread before the run is wound up;
    // OnIndexComplete follows. Where a user can answer, the owner shows the
    // message, which asks whether a new indexer should start, and then ends
    // the process; without one it reports the failure and starts nothing.
    virtual void OnIndexFailure(std::uint32_t message) = 0;
};
