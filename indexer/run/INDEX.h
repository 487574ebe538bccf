// An indexing run: builds a complete new index from every enabled agent,
// every root of each agent and every object under each root, each object
// converted to text by the conversion worker, and at the end makes it the
// searchable index (or throws it away). The run goes on in a thread of its
// own; the owner polls its progress, may stop it, and is told when it ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index_owner.h"
#include "ksd_agntload.h"
#include "ksd_idx.h"
#include "ksd_words.h"
#include "tconv_channel.h"

class CConversionLink;

// How a run ended: its index made searchable, thrown away, or neither
// (the run could not start, or an engine failure ended it).
enum class RunOutcome { used, discarded, failed };

class CIndex {
public:
    // Starts the run thread at once. `agents` (the owner's loaded table) and
    // `words` (fetched once at program start) must outlive the run.
    CIndex(CIndexOwner& owner, const CAgent& agents, const WORDENUM_VECTORS& words);
    // Waits for the run thread (stopping the run first if it still goes on);
    // from inside OnIndexComplete it lets the ending thread go instead.
    ~CIndex();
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
    void IndexObject(const AGENT_ENTRY& agent);
    // Copies the attributes out of the block; returns the object's date.
    std::int32_t ReadAttributes(TConvBlock block);
    void BuildOpaque(std::uint32_t agentType, const unsigned char* text, std::uint32_t length);
    void AddAttributes(const AGENT_ENTRY& agent);
    void IndexText(std::uint32_t firstCount, std::uint32_t firstResult);
    // Adds the words of the first `length` bytes of the block's text area
    // (`text`); returns the bytes of the unfinished last word kept at its start.
    std::uint32_t BreakText(unsigned char* text, std::uint32_t length);
    void AddWordBatch(std::uint32_t count);
    void ResetOpaque();
    OBJECT_HANDLE* ObjectHandle();
    bool StopRequested() const;
    void Fail(std::string why);
    void Finish();

    CIndexOwner& m_owner;
    const CAgent& m_agents;
    const WORDENUM_VECTORS m_wordFns;
    std::atomic<int> m_useResult{1};
    std::atomic<RunOutcome> m_outcome{RunOutcome::failed};
    std::string m_failure;
    std::string m_unreachable;
    void* m_index = nullptr;

    // The current object's KSDOPAQUEDATA record, starting with its handle as
    // the agent fills it; grows when an object needs more.
    std::vector<unsigned char> m_opaque;
    // The current object's attribute area, copied out of the channel block,
    // and its attributes pointing into it.
    std::vector<unsigned char> m_attributeArea;
    std::vector<TConvAttribute> m_attributes;
    std::vector<IDXWORDITEMSTRUCT> m_items;

    // Guards the progress fields and the stop request.
    mutable std::mutex m_lock;
    std::string m_currentItem;
    std::uint32_t m_objects = 0;
    std::uint32_t m_words = 0;
    bool m_stopRequested = false;
    bool m_running = true;

    // The thread-exit event.
    std::condition_variable m_exited;

    std::unique_ptr<CConversionLink> m_link;
    std::thread m_thread;

    static std::atomic<int> s_debug;
};
