// The conversion workers of a run: one conversion link, worker process and
// converting thread per channel. Objects are queued in enumeration order and
// each thread takes the next one as soon as it is free, converting it into
// its record (CDocumentSteps); the run thread replays the records in
// enumeration order. What a worker does to one object (hang, die, time out)
// touches only that worker's channel and process, and the others go on
// with the objects after it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion_link.h"
#include "document_steps.h"
#include "object_converter.h"

// The number of workers the next run converts with (the setting
// TAMBER_TCONV_WORKERS, or its default for this machine).
std::uint32_t ConversionWorkers();

class CConversionPool {
public:
    // Opens `workers` channels, ends the workers this data home has left
    // over and starts one per channel. Null when a channel cannot be had.
    static std::unique_ptr<CConversionPool> Open(std::uint32_t workers, const WORDENUM_VECTORS& words,
                                                 std::function<bool()> stopRequested);
    // Close().
    ~CConversionPool();
    CConversionPool(const CConversionPool&) = delete;
    CConversionPool& operator=(const CConversionPool&) = delete;

    std::uint32_t Workers() const { return static_cast<std::uint32_t>(m_slots.size()); }

    // Queues the next object in enumeration order for the first free
    // worker; returns the record its conversion fills.
    std::shared_ptr<CDocumentSteps> Submit(std::uint32_t agentType, const std::string& agentTag,
                                           const OBJECT_HANDLE* handle);

    // Ends the converting threads (records not yet converted stay empty),
    // then stops every worker of the run.
    void Close();

private:
    struct Request {
        std::uint32_t agentType;
        std::string agentTag;
        std::vector<unsigned char> handle;
        std::shared_ptr<CDocumentSteps> steps;
    };
    struct Slot {
        Slot(std::unique_ptr<CConversionLink> l, const WORDENUM_VECTORS& words, std::function<bool()> stop)
            : link(std::move(l)), converter(words, std::move(stop)) {}
        std::unique_ptr<CConversionLink> link;
        CObjectConverter converter;
        // The record being converted (guarded by the pool's lock).
        std::shared_ptr<CDocumentSteps> current;
        std::thread thread;
    };

    CConversionPool();
    void Serve(Slot& slot);

    std::atomic<std::uint32_t> m_starts{0};
    CHeldSteps m_held;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::mutex m_lock;
    std::condition_variable m_queued;
    std::deque<Request> m_queue;
    bool m_closing = false;
};
