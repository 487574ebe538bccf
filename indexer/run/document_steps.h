// One object's way into the index: the engine calls its document takes,
// recorded by the thread that converts the object and replayed, in
// enumeration order, by the run thread, the only caller of the engine.
//
// The record streams: the run thread replays what is there while the rest is
// still being converted. A converter that runs ahead of the replay keeps in
// memory at most kHeldBytes of its record not yet replayed, and the records
// of the run together at most the memory budget of CHeldSteps (unless its
// record is the one being replayed); beyond that its steps go to the spill
// file, and it waits only when that too is full, so converting ahead costs
// a bounded amount of memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "held_steps.h"
#include "ksd_idx.h"

class CDocumentSteps {
public:
    // What the record is replayed into.
    class Sink {
    public:
        virtual ~Sink() = default;
        // IdxDocumentStart; `location` is the value for the progress display.
        virtual void Start(std::int32_t date, const KSDOPAQUEDATA* opaque, const std::string& location) = 0;
        // IdxDocumentAddAttribute, then IdxDocumentAddWordStream with the
        // same items when `alsoWords`.
        virtual void Attribute(const char* name, IDXWORDITEMSTRUCT* items, std::uint32_t count, bool alsoWords) = 0;
        // IdxDocumentAddWordStream of body words.
        virtual void Body(IDXWORDITEMSTRUCT* items, std::uint32_t count) = 0;
    };

    static constexpr std::size_t kHeldBytes = std::size_t{128} << 10;

    explicit CDocumentSteps(CHeldSteps& held);

    // Recording, on the converting thread. Every call after Abandon is
    // dropped.
    void Start(std::int32_t date, const unsigned char* opaque, std::size_t size, const std::string& location);
    void Attribute(const char* name, const IDXWORDITEMSTRUCT* items, std::uint32_t count, bool alsoWords);
    void Body(const IDXWORDITEMSTRUCT* items, std::uint32_t count);
    // Ends the record (and the document, when one was started). A failure
    // of the conversion side is rethrown by Replay.
    void Finish(std::exception_ptr failure = nullptr);

    // The run will not replay this record: a recorder waiting for room goes
    // on, and nothing more is kept.
    void Abandon();
    // On the converting thread: whether there is any point in going on.
    bool Abandoned() const { return m_abandoned; }

    // On the run thread: replays the whole record into `sink`, waiting for
    // the steps still being converted, with `items` as the word array.
    // True when a document was started (the caller ends it).
    bool Replay(Sink& sink, std::vector<IDXWORDITEMSTRUCT>& items);

private:
    void Append(const void* bytes, std::size_t size);
    void AppendWord(std::uint32_t value) { Append(&value, sizeof value); }
    void AppendItems(const IDXWORDITEMSTRUCT* items, std::uint32_t count);
    // Hands the steps recorded since the last call to the replay.
    void Publish(bool last);
    // Under the lock: the recorded steps onto the published ones, in memory.
    void KeepInMemory();
    // The steps of one part into `sink`; true when a document was started.
    bool ReplayPart(const std::vector<unsigned char>& part, Sink& sink, std::vector<IDXWORDITEMSTRUCT>& items);

    // Recorded, not yet published (the converting thread's own).
    std::vector<unsigned char> m_recording;

    // Guards what follows, with every other record of the run.
    CHeldSteps& m_held;
    // A published part: its bytes, or where and how many of them lie in the
    // spill file.
    struct Part {
        std::vector<unsigned char> bytes;
        std::int64_t spillOffset = -1;
        std::size_t spilledBytes = 0;
    };
    // Published, not yet replayed, in order; and how much of it is in memory.
    std::deque<Part> m_published;
    std::size_t m_publishedInMemory = 0;
    bool m_finished = false;
    // The run thread is replaying this record: it may hold more than the
    // budget leaves.
    bool m_replaying = false;
    std::atomic<bool> m_abandoned{false};
    std::exception_ptr m_failure;
    // The replay's copy of the stored record (the run thread's own).
    std::vector<unsigned char> m_opaque;
};
