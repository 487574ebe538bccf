#include "INDEX.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "conversion_pool.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/exceptions.h"
#include "object_converter.h"
#include "tamber_resources.h"
#include "tamber_settings.h"

std::atomic<int> CIndex::s_debug{0};

namespace {

// Objects in flight per worker: enough that the other workers go on
// converting while one spends seconds on a large document that the replay
// waits for. An object not yet converted costs its handle and an empty
// record; what the records hold is bounded apart (CHeldSteps: in memory,
// then in the spill file), and that bound, not this one, should be what
// stops the converters.
constexpr std::size_t kObjectsPerWorker = 4096;

}  // namespace

CIndex::CIndex(CIndexOwner& owner, const CAgent& agents, const WORDENUM_VECTORS& words)
    : m_owner(owner), m_agents(agents), m_wordFns(words), m_opaque(kInitialOpaque), m_items(kWordBatch) {
    m_thread = std::thread(&CIndex::Run, this);
}

CIndex::~CIndex() {
    if (!m_thread.joinable()) return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
        return;
    }
    RequestStop();
    m_thread.join();
}

void CIndex::RequestStop() {
    std::lock_guard lock(m_lock);
    m_stopRequested = true;
}

void CIndex::OnStop() {
    RequestStop();
    std::unique_lock lock(m_lock);
    m_exited.wait(lock, [this] { return !m_running; });
}

void CIndex::GetProgress(std::string* currentItem, std::uint32_t* objects, std::uint32_t* words) const {
    std::lock_guard lock(m_lock);
    *currentItem = m_currentItem;
    *objects = m_objects;
    *words = m_words;
}

bool CIndex::StopRequested() const {
    std::lock_guard lock(m_lock);
    return m_stopRequested;
}

void CIndex::Run() {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kRunThreadPriority);
    INDEX_LOG("Thread - thread starting \n");
    try {
        m_pool = CConversionPool::Open(ConversionWorkers(), m_wordFns, [this] { return StopRequested(); });
        if (m_pool) m_index = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
        // Without a channel or a build index nothing can be built, and the
        // searchable index must not be replaced by nothing.
        if (!m_pool) {
            Fail("the conversion channel to the worker cannot be created");
        } else if (!m_index) {
            Fail("the new index cannot be opened");
        } else {
            for (const AGENT_ENTRY& agent : m_agents.entries) {
                if (agent.enabled != 1) continue;
                {
                    std::lock_guard lock(m_lock);
                    m_currentItem.clear();
                    if (m_stopRequested) break;
                }
                if (!m_unreachable.empty()) break;
                INDEX_LOG("CIndex - start to indexing agent %s\n", agent.name.c_str());
                IndexAgent(agent);
            }
            void* index = m_index;
            m_index = nullptr;
            // An index that could not be committed never becomes searchable.
            if (!IdxClose(index)) {
                Fail("the new index could not be committed");
            } else if (!m_unreachable.empty()) {
                // Without that source's documents the new index would pass
                // for complete: it is thrown away, and the searchable index,
                // which still has them, stays.
                IdxClose(IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS));
                Fail("the information source '" + m_unreachable +
                     "' cannot be reached (a folder that is missing, or a disk or network share that is not mounted)");
            } else if (m_useResult == 1) {
                if (IdxUpdate())
                    m_outcome = RunOutcome::used;
                else
                    Fail("the new index could not be made the searchable one");
            } else {
                IdxClose(IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS));
                m_outcome = RunOutcome::discarded;
            }
        }
    } catch (const std::bad_alloc&) {
        Fail("insufficient memory");
        m_owner.OnIndexFailure(IDS_OUT_OF_MEMORY);
    } catch (const plat::FileException& e) {
        const auto cause = e.cause();
        if (cause == plat::FileException::diskFull || cause == plat::FileException::hardIO ||
            cause == plat::FileException::generic) {
            Fail(std::string(cause == plat::FileException::diskFull ? "insufficient disk space: " : "file error: ") +
                 e.what());
            m_owner.OnIndexFailure(IDS_DISK_FULL);
        } else {
            Fail(std::string("file error: ") + e.what());
        }
    }
    Finish();
}

void CIndex::Fail(std::string why) {
    WriteLogEntry(__FILE__, __LINE__, "CIndex - the run failed: %s\n", why.c_str());
    m_outcome = RunOutcome::failed;
    m_failure = std::move(why);
}

void CIndex::Finish() {
    m_inFlight.clear();
    m_pool.reset();
    INDEX_LOG("Thread - thread exiting \n");
    {
        std::lock_guard lock(m_lock);
        m_running = false;
    }
    m_exited.notify_all();
    {
        std::lock_guard lock(m_lock);
        m_currentItem.clear();
    }
    // Nothing of this object may be touched after this call: the owner may
    // delete it from inside.
    m_owner.OnIndexComplete(*this);
}

void CIndex::IndexAgent(const AGENT_ENTRY& agent) {
    // An agent may leave entries of its table empty; one that cannot
    // enumerate has nothing to index.
    const AGENT_VECTORS& vectors = *agent.vectors;
    if (!vectors.findFirstObjectHandle || !vectors.findNextObjectHandle || !vectors.closeFindObjectHandle) {
        WriteLogEntry(__FILE__, __LINE__, "CIndex - agent %s has no enumeration entries, nothing indexed\n",
                      agent.name.c_str());
        return;
    }
    for (const std::string& root : EnumRoots(agent.type)) {
        if (StopRequested() || !m_unreachable.empty()) break;
        IndexRoot(agent, root);
    }
    // The agent's objects are all in the index before the next agent begins.
    while (!m_inFlight.empty()) IngestNext();
}

OBJECT_HANDLE* CIndex::ObjectHandle() { return reinterpret_cast<OBJECT_HANDLE*>(m_opaque.data() + kOpaqueHandleAt); }

void CIndex::ResetOpaque() {
    auto* opaque = reinterpret_cast<KSDOPAQUEDATA*>(m_opaque.data());
    opaque->titleLength = opaque->subjectLength = opaque->authorLength = 0;
    opaque->locationLength = opaque->textLength = 0;
    opaque->objectHandleLength = static_cast<std::uint32_t>(m_opaque.size() - kOpaqueHeader);
}

void CIndex::IndexRoot(const AGENT_ENTRY& agent, const std::string& root) {
    const AGENT_VECTORS& vectors = *agent.vectors;
    // An enumeration call that finds the buffer too small has stored the
    // size it needs: grow, keeping header and handle, and ask again. An agent
    // that asks for room it already has ends the root.
    auto fetch = [this](auto&& call) {
        std::uint32_t result = call();
        while (result == plat::ERROR_INSUFFICIENT_BUFFER) {
            const std::size_t needed = ObjectHandle()->length;
            if (needed <= m_opaque.size() - kOpaqueHeader) break;
            m_opaque.resize(kOpaqueHeader + needed);
            ObjectHandle()->length = static_cast<std::uint32_t>(needed);
            result = call();
        }
        return result;
    };
    ResetOpaque();
    FINDHANDLE find = AGENT_INVALID_HANDLE;
    const std::uint32_t first = fetch([&] { return vectors.findFirstObjectHandle(root.c_str(), &find, ObjectHandle()); });
    if (first == plat::ERROR_PATH_NOT_FOUND) {
        // Roots keep their path in "Path"; the key names one that has none.
        std::string path;
        m_unreachable = GetRegValue(root.c_str(), "Path", path) ? plat::cp1252_to_utf8(path) : root;
        WriteLogEntry(__FILE__, __LINE__, "CIndex - agent %s cannot reach its root %s\n", agent.name.c_str(),
                      path.empty() ? root.c_str() : path.c_str());
        return;
    }
    if (first != 0) return;
    for (;;) {
        if (!StopRequested()) SubmitObject(agent);
        ResetOpaque();
        if (fetch([&] { return vectors.findNextObjectHandle(find, ObjectHandle()); }) != 0) break;
        if (StopRequested()) break;
    }
    vectors.closeFindObjectHandle(find);
}

void CIndex::SubmitObject(const AGENT_ENTRY& agent) {
    if (ObjectHandle()->length > kMaxObjectHandle) {
        INDEX_LOG("CIndex - an object handle of %u bytes is too long, object skipped\n", ObjectHandle()->length);
        return;
    }
    while (m_inFlight.size() >= kObjectsPerWorker * m_pool->Workers()) IngestNext();
    m_inFlight.push_back(m_pool->Submit(agent.type, agent.tag, ObjectHandle()));
}

void CIndex::IngestNext() {
    const std::shared_ptr<CDocumentSteps> steps = std::move(m_inFlight.front());
    m_inFlight.pop_front();
    // The run stops before the next object: one converted ahead is dropped.
    if (StopRequested()) {
        steps->Abandon();
        return;
    }
    if (steps->Replay(*this, m_items)) IdxDocumentEnd(m_index);
}

void CIndex::Start(std::int32_t date, const KSDOPAQUEDATA* opaque, const std::string& location) {
    {
        std::lock_guard lock(m_lock);
        m_currentItem = location;
        ++m_objects;
    }
    INDEX_LOG("Tamber indexing %s\n", location.c_str());
    IdxDocumentStart(m_index, date, opaque);
}

void CIndex::Attribute(const char* name, IDXWORDITEMSTRUCT* items, std::uint32_t count, bool alsoWords) {
    IdxDocumentAddAttribute(m_index, name, items, count);
    if (alsoWords) IdxDocumentAddWordStream(m_index, items, count);
}

void CIndex::Body(IDXWORDITEMSTRUCT* items, std::uint32_t count) {
    IdxDocumentAddWordStream(m_index, items, count);
    std::lock_guard lock(m_lock);
    m_words += count;
}
