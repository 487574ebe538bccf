#include "conversion_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "INDEX.h"
#include "platform/home.h"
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
        slot->thread = std::thread(&CConversionPool::Serve, pool.get(), std::ref(*slot));
    }
    return pool;
}

// Steps beyond the memory budget spill into the data home, which is on the
// user's disk: a temporary directory may well be memory itself.
CConversionPool::CConversionPool() : m_held(plat::orvane_home()) {}

CConversionPool::~CConversionPool() { Close(); }

std::shared_ptr<CDocumentSteps> CConversionPool::Submit(std::uint32_t agentType, const std::string& agentTag,
                                                        const OBJECT_HANDLE* handle) {
    auto steps = std::make_shared<CDocumentSteps>(m_held);
    const auto* bytes = reinterpret_cast<const unsigned char*>(handle);
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back({agentType, agentTag,
                           std::vector<unsigned char>(bytes, bytes + sizeof(handle->length) + handle->length), steps});
    }
    m_queued.notify_one();
    return steps;
}

void CConversionPool::Serve(Slot& slot) {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kRunThreadPriority);
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_lock);
            m_queued.wait(lock, [&] { return m_closing || !m_queue.empty(); });
            if (m_closing) return;
            request = std::move(m_queue.front());
            m_queue.pop_front();
            slot.current = request.steps;
        }
        slot.converter.Convert(*slot.link, request.agentType, request.agentTag, request.handle, *request.steps);
        bool closing;
        {
            std::lock_guard lock(m_lock);
            slot.current.reset();
            closing = m_closing;
        }
        // A worker that died or hung is replaced at once, so that the next
        // object, whichever thread takes it, never waits for a start.
        if (!closing && !slot.link->Alive()) slot.link->EnsureWorker();
    }
}

void CConversionPool::Close() {
    {
        std::lock_guard lock(m_lock);
        m_closing = true;
        for (Request& request : m_queue) request.steps->Finish();
        m_queue.clear();
        // Nobody replays them any more: a converter waiting for room goes on.
        for (auto& slot : m_slots)
            if (slot->current) slot->current->Abandon();
    }
    m_queued.notify_all();
    for (auto& slot : m_slots)
        if (slot->thread.joinable()) slot->thread.join();
    for (auto& slot : m_slots) slot->link->StopWorker();
    if (!m_slots.empty()) CConversionLink::EndStrayWorkers(std::nullopt, m_slots.front()->link->TimeoutMs());
    m_slots.clear();
    if (m_held.SpillPeak() > 0)
        INDEX_LOG("CIndex - converted steps spilled to disk, at most %lld bytes at once\n",
                  static_cast<long long>(m_held.SpillPeak()));
}
