// An indexing run: builds a complete new index from every enabled agent,
// every root of each agent and every object under each root, each object
// converted to text by the conversion worker, and at the end makes it the
// searchable index (or throws it away). The run goes on in a thread of its
// own; the owner polls its progress, may stop it, and is told when it ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document_steps.h"
#include "index_owner.h"
#include "ksd_agntload.h"
#include "ksd_idx.h"
#include "ksd_words.h"
#include "tconv_channel.h"

class CConversionPool;

// "Lowest" thread priority of the original platform, as a nice value: the
// run's threads yield to the user's work without starving.
inline constexpr int kRunThreadPriority = 10;

// How a run ended: its index made searchable, thrown away, or neither
// (the run could not start, or an engine failure ended it).
enum class RunOutcome { used, discarded, failed };

class CIndex : private CDocumentSteps::Sink {
public:
    // Starts the run thread at once. `agents` (the owner's loaded table) and
    // `words` (fetched once at program start) must outlive the run.
    CIndex(CIndexOwner& owner, const CAgent& agents, const WORDENUM_VECTORS& words);
    // Waits for the run thread (stopping the run first if it still goes on);
    // from inside OnIndexComplete it lets the ending thread go instead.
    ~CIndex() override;
    CIndex(const CIndex&) = delete;
    CIndex& operator=(const CIndex&) = delete;

    // 1 (default): at the end the new index replaces the searchable one;
    // 0: it is discarded. Set before OnStop.
    void SetUseResult(int use) { m_useResult = use; }
    int GetUseResult() const { return m_useResult; }

    // Asks the run to stop without waiting for it.
    void RequestStop();
    // Asks the run to stop and waits until its thread has ended the run.
    void OnStop();

    // The object being indexed ("" between agents), documents started and
    // body words handed to the engine so far.
    void GetProgress(std::string* currentItem, std::uint32_t* objects, std::uint32_t* words) const;

    // Final once OnIndexComplete is called.
    RunOutcome GetOutcome() const { return m_outcome; }
    // Why a failed run failed, in words for the user ("" otherwise); final
    // once OnIndexComplete is called.
    const std::string& GetFailure() const { return m_failure; }
    // The information source (a root's path, UTF-8) whose agent could not
    // reach it, which failed the run ("" otherwise); final once
    // OnIndexComplete is called.
    const std::string& GetUnreachableSource() const { return m_unreachable; }

    // The run's debug logging (switched from the Debug Logging dialog; not
    // stored).
    static void SetDebug(int on) { s_debug = on; }
    static int GetDebug() { return s_debug; }

private:
    void Run();
    void IndexAgent(const AGENT_ENTRY& agent);
    void IndexRoot(const AGENT_ENTRY& agent, const std::string& root);
    // Hands the enumerated object to its conversion worker, first replaying
    // objects until no more than the pool's window are in flight.
    void SubmitObject(const AGENT_ENTRY& agent);
    // Replays the oldest object in flight into the engine.
    void IngestNext();
    void ResetOpaque();
    OBJECT_HANDLE* ObjectHandle();
    bool StopRequested() const;
    void Fail(std::string why);
    void Finish();

    // The engine calls of a replayed document.
    void Start(std::int32_t date, const KSDOPAQUEDATA* opaque, const std::string& location) override;
    void Attribute(const char* name, IDXWORDITEMSTRUCT* items, std::uint32_t count, bool alsoWords) override;
    void Body(IDXWORDITEMSTRUCT* items, std::uint32_t count) override;

    CIndexOwner& m_owner;
    const CAgent& m_agents;
    const WORDENUM_VECTORS m_wordFns;
    std::atomic<int> m_useResult{1};
    std::atomic<RunOutcome> m_outcome{RunOutcome::failed};
    std::string m_failure;
    std::string m_unreachable;
    void* m_index = nullptr;

    // The object handle as the agent's enumeration fills it, behind room for
    // a KSDOPAQUEDATA header; grows when an object needs more.
    std::vector<unsigned char> m_opaque;
    std::vector<IDXWORDITEMSTRUCT> m_items;

    std::unique_ptr<CConversionPool> m_pool;
    // The records of the objects handed to the pool and not yet replayed, in
    // enumeration order.
    std::deque<std::shared_ptr<CDocumentSteps>> m_inFlight;

    // Guards the progress fields and the stop request.
    mutable std::mutex m_lock;
    std::string m_currentItem;
    std::uint32_t m_objects = 0;
    std::uint32_t m_words = 0;
    bool m_stopRequested = false;
    bool m_running = true;

    // The thread-exit event.
    std::condition_variable m_exited;

    std::thread m_thread;

    static std::atomic<int> s_debug;
};

// Log entries of the run, written while its debug logging is on.
#define INDEX_LOG(...)                                                          \
    do {                                                                        \
        if (CIndex::GetDebug()) WriteLogEntry(__FILE__, __LINE__, __VA_ARGS__); \
    } while (0)
