// The bridge's per-process state, shared by its modules: the texts, the
// diagnostics flag, the critical section of the search functions and the
// agent list.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "brlink_texts.h"
#include "ksd_agntload.h"

struct BridgeState {
    BridgeTexts texts;
    std::atomic<int> debug{0};
    // "date=" values in ISO 8601 (YYYY-MM-DD) instead of the locale's short
    // date: set by ksd_query for output that scripts read. Not part of the
    // library's interface.
    std::atomic<bool> isoDates{false};
    // Held by each search call; startSearch keeps it while its search is
    // open, so the opening thread may go on while other threads wait.
    std::recursive_mutex searchSection;

    // Calls `use` with the agent list (loaded on first use) while holding its
    // lock: the list and the agents' entries are not safe for several threads.
    void WithAgents(const std::function<void(CAgent&)>& use);
    void ReleaseAgents();
    // The lock WithAgents holds: an object opened under it is read and
    // closed under it too.
    std::mutex& AgentsLock() { return agentsLock_; }

private:
    std::mutex agentsLock_;
    std::unique_ptr<CAgent> agents_;
};

BridgeState& Bridge();

// An object decoded from an object string (ObjectStringToObject allocates it).
struct FreeObject {
    void operator()(OBJECT_HANDLE* object) const { std::free(object); }
};
using ObjectPtr = std::unique_ptr<OBJECT_HANDLE, FreeObject>;

// A newly allocated, 0-terminated copy for the caller (released by brlinkFree).
char* HandOut(const std::string& text);

// "error=" and the code in signed decimal, without a line end.
std::string ErrorLine(std::uint32_t code);

// Ends the open search, if any (jquery); used when the library shuts down.
void DiscardOpenSearch();

// Waits for the quick-view workers to finish (japprun); used at shut-down.
void StopQuickViews();
