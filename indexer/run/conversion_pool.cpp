#include "conversion_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "INDEX.h"
#include "tamber_settings.h"

std::uint32_t ConversionWorkers() {
    std::uint32_t workers = 0;
    GetRegValue(TamberKeyPath().c_str(), TAMBER_TCONV_WORKERS, &workers);
    if (workers >= 1 && workers <= TAMBER_MAX_TCONV_WORKERS) return workers;
    const std::uint32_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::uint32_t>(cores > 1 ? cores - 1 : 1, 1, TAMBER_DEFAULT_TCONV_WORKERS_MAX);
}

std::unique_ptr<CConversionPool> CConversionPool::Open(std::uint32_t workers, const WORDENUM_VECTORS& words,
                                                       std::function<bool()> stopRequested) {
    std::unique_ptr<CConversionPool> pool(new CConversionPool);
    for (std::uint32_t number = 0; number < workers; ++number) {
        auto link = CConversionLink::Open(number, pool->m_starts);
        if (!link) return nullptr;
        pool->m_slots.push_back(std::make_unique<Slot>(std::move(link), words, stopRequested));
    }
    // Workers an earlier run left, on any channel, go before the new ones start.
    CConversionLink::EndStrayWorkers(std::nullopt, pool->m_slots.front()->link->TimeoutMs());
    for (auto& slot : pool->m_slots) {
        slot->link->StartWorker();
        slot->thread = std::thread(&CConversionPool::Serve, std::ref(*slot));
    }
    return pool;
}

CConversionPool::~CConversionPool() { Close(); }

std::shared_ptr<CDocumentSteps> CConversionPool::Submit(std::uint32_t agentType, const std::string& agentTag,
                                                        const OBJECT_HANDLE* handle) {
    Slot& slot = *m_slots[m_submitted++ % m_slots.size()];
    auto steps = std::make_shared<CDocumentSteps>();
    const auto* bytes = reinterpret_cast<const unsigned char*>(handle);
    {
        std::lock_guard lock(slot.lock);
        slot.queue.push_back({agentType, agentTag,
                              std::vector<unsigned char>(bytes, bytes + sizeof(handle->length) + handle->length),
                              steps});
    }
    slot.queued.notify_one();
    return steps;
}

void CConversionPool::Serve(Slot& slot) {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kRunThreadPriority);
    for (;;) {
        Request request;
        {
            std::unique_lock lock(slot.lock);
            slot.queued.wait(lock, [&] { return slot.closing || !slot.queue.empty(); });
            if (slot.closing) return;
            request = std::move(slot.queue.front());
            slot.queue.pop_front();
            slot.current = request.steps;
        }
        slot.converter.Convert(*slot.link, request.agentType, request.agentTag, request.handle, *request.steps);
        std::lock_guard lock(slot.lock);
        slot.current.reset();
    }
}

void CConversionPool::Close() {
    for (auto& slot : m_slots) {
        std::lock_guard lock(slot->lock);
        slot->closing = true;
        for (Request& request : slot->queue) request.steps->Finish();
        slot->queue.clear();
        // Nobody replays it any more: a converter waiting for room goes on.
        if (slot->current) slot->current->Abandon();
        slot->queued.notify_one();
    }
    for (auto& slot : m_slots)
        if (slot->thread.joinable()) slot->thread.join();
    for (auto& slot : m_slots) slot->link->StopWorker();
    if (!m_slots.empty()) CConversionLink::EndStrayWorkers(std::nullopt, m_slots.front()->link->TimeoutMs());
    m_slots.clear();
}
