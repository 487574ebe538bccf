#include "INDEX.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "conversion_link.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/exceptions.h"
#include "tamber_resources.h"

std::atomic<int> CIndex::s_debug{0};

namespace {

constexpr std::size_t kHeader = sizeof(KSDOPAQUEDATA);
constexpr std::size_t kHandleAt = offsetof(KSDOPAQUEDATA, objectHandleLength);
constexpr std::size_t kInitialBuffer = 1024;
constexpr std::uint32_t kBatch = 128;
// The engine keeps at most this many bytes of a word.
constexpr std::uint32_t kMaxWord = 99;
constexpr std::uint32_t kSummaryChars = 200;
// Room the stored texts need beyond the four attribute values: their four
// zeros, and the summary with its zero.
constexpr std::size_t kTextRoom = 4 + kSummaryChars + 1;
constexpr std::uint32_t kMaxReads = 10000;
// The longest object handle a document can carry: it must fit the channel
// block and, with the five zeros of its texts, the engine's stored data.
constexpr std::uint32_t kMaxHandle = std::min<std::uint32_t>(TCONV_HANDLE_MAX, KSD_OPAQUE_MAX - kHeader - 5);
// The field that holds every document's agent tag.
constexpr const char* kAgentField = "ksda";
// "Lowest" thread priority of the original platform, as a nice value.
constexpr int kLowestPriority = 10;

#define INDEX_LOG(...)                                                    \
    do {                                                                  \
        if (CIndex::GetDebug()) WriteLogEntry(__FILE__, __LINE__, __VA_ARGS__); \
    } while (0)

// Most words are short: when at least kQuickCopy readable bytes start at the
// word (`limit` ends what may be read), a fixed-size copy takes it without a
// call; what lands after the terminating zero is never read.
constexpr std::uint32_t kQuickCopy = 32;

void fill_item(IDXWORDITEMSTRUCT& item, const unsigned char* word, std::uint32_t length, const unsigned char* limit) {
    length = std::min(length, kMaxWord);
    item.length = length;
    if (length < kQuickCopy && limit - word >= static_cast<std::ptrdiff_t>(kQuickCopy))
        std::memcpy(item.text, word, kQuickCopy);
    else
        std::memcpy(item.text, word, length);
    item.text[length] = '\0';
}

}  // namespace

CIndex::CIndex(CIndexOwner& owner, const CAgent& agents, const WORDENUM_VECTORS& words)
    : m_owner(owner), m_agents(agents), m_wordFns(words), m_opaque(kInitialBuffer),
      m_attributeArea(kInitialBuffer), m_items(kBatch) {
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
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestPriority);
    INDEX_LOG("Thread - thread starting \n");
    try {
        m_link = CConversionLink::Open();
        if (m_link) {
            m_link->StopWorker();
            m_link->StartWorker();
            m_index = IdxOpen(IDX_TYPE_INDEX, IDX_CREATE_ALWAYS);
        }
        // Without a channel or a build index nothing can be built, and the
        // searchable index must not be replaced by nothing.
        if (!m_link) {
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
    if (m_link) {
        m_link->StopWorker();
        m_link.reset();
    }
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
}

OBJECT_HANDLE* CIndex::ObjectHandle() { return reinterpret_cast<OBJECT_HANDLE*>(m_opaque.data() + kHandleAt); }

void CIndex::ResetOpaque() {
    auto* opaque = reinterpret_cast<KSDOPAQUEDATA*>(m_opaque.data());
    opaque->titleLength = opaque->subjectLength = opaque->authorLength = 0;
    opaque->locationLength = opaque->textLength = 0;
    opaque->objectHandleLength = static_cast<std::uint32_t>(m_opaque.size() - kHeader);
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
            if (needed <= m_opaque.size() - kHeader) break;
            m_opaque.resize(kHeader + needed);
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
        if (!StopRequested()) IndexObject(agent);
        ResetOpaque();
        if (fetch([&] { return vectors.findNextObjectHandle(find, ObjectHandle()); }) != 0) break;
        if (StopRequested()) break;
    }
    vectors.closeFindObjectHandle(find);
}

void CIndex::IndexObject(const AGENT_ENTRY& agent) {
    if (ObjectHandle()->length > kMaxHandle) {
        INDEX_LOG("CIndex - an object handle of %u bytes is too long, object skipped\n", ObjectHandle()->length);
        return;
    }
    m_link->EnsureWorker();
    TConvBlock block = m_link->Block();
    block.set_open(agent.type, ObjectHandle());
    if (!m_link->Call() || block.open_result() != TCONV_OK) return;

    block.set_command(TCONV_CMD_ATTRIBUTES);
    if (!m_link->Call()) return;
    const std::int32_t date = ReadAttributes(block);

    block.set_read(0);
    if (!m_link->Call()) return;
    const std::uint32_t result = block.read_result();
    const std::uint32_t count = block.read_count();
    if ((result != TCONV_READ_MORE && result != TCONV_READ_LAST) || count == 0 || count > TCONV_TEXT_AREA_SIZE) {
        block.set_command(TCONV_CMD_CLOSE);
        m_link->Call();
        return;
    }

    std::string location;
    for (const TConvAttribute& attribute : m_attributes) {
        if (std::strcmp(attribute.name, TAMBER_ATTR_LOCATION) == 0) {
            location = attribute.value;
            break;
        }
    }
    {
        std::lock_guard lock(m_lock);
        m_currentItem = location;
        ++m_objects;
    }
    INDEX_LOG("Tamber indexing %s\n", location.c_str());

    BuildOpaque(agent.type, block.text_area(), count);
    IdxDocumentStart(m_index, date, reinterpret_cast<const KSDOPAQUEDATA*>(m_opaque.data()));
    AddAttributes(agent);
    IndexText(count, result);
    // A worker that failed during the text is replaced anyway; a close sent
    // to a hung one would only wait out the time-out again.
    if (m_link->Alive()) {
        block.set_command(TCONV_CMD_CLOSE);
        m_link->Call();
    }
    IdxDocumentEnd(m_index);
}

std::int32_t CIndex::ReadAttributes(TConvBlock block) {
    m_attributes.clear();
    if (block.attributes_result() != 0) return 0;
    const std::uint32_t used = block.attribute_bytes();
    if (used > TCONV_ATTRIBUTE_AREA_SIZE) return 0;
    if (used > m_attributeArea.size()) m_attributeArea.resize(used);
    std::memcpy(m_attributeArea.data(), block.attribute_area(), used);
    if (!tconv_offsets_to_attributes(m_attributeArea.data(), used, block.attribute_count(), &m_attributes)) {
        INDEX_LOG("CIndex - the worker answered a malformed attribute area\n");
        return 0;
    }
    return block.date();
}

void CIndex::BuildOpaque(std::uint32_t agentType, const unsigned char* text, std::uint32_t length) {
    // Title, subject, author, location; the last occurrence of a name wins.
    const char* names[4] = {TAMBER_ATTR_TITLE, TAMBER_ATTR_SUBJECT, TAMBER_ATTR_AUTHOR, TAMBER_ATTR_LOCATION};
    const char* values[5] = {"", "", "", "", nullptr};
    for (const TConvAttribute& attribute : m_attributes)
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(attribute.name, names[i]) == 0) values[i] = attribute.value;

    char summary[kSummaryChars];
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < length && kept < kSummaryChars; ++i) {
        const unsigned char c = text[i];
        if (c == '\r')
            summary[kept++] = m_wordFns.SpaceChar();
        else if (m_wordFns.IsAttrChar(c))
            summary[kept++] = static_cast<char>(c);
    }
    values[4] = summary;

    std::size_t lengths[5];
    for (int i = 0; i < 4; ++i) lengths[i] = std::strlen(values[i]);
    lengths[4] = kept;

    // The stored data must fit the engine's limit: texts are shortened, the
    // location last.
    const std::size_t handle = ObjectHandle()->length;
    std::size_t budget = KSD_OPAQUE_MAX - kHeader - handle - 5;
    for (int i : {3, 0, 1, 2, 4}) {
        lengths[i] = std::min(lengths[i], budget);
        budget -= lengths[i];
    }

    const std::size_t room = m_opaque.size() - kHeader - handle;
    const std::size_t needed = lengths[0] + lengths[1] + lengths[2] + lengths[3] + kTextRoom;
    if (room < needed) m_opaque.resize(m_opaque.size() + needed - room);

    unsigned char* at = m_opaque.data() + kHeader + handle;
    for (int i = 0; i < 5; ++i) {
        std::memcpy(at, values[i], lengths[i]);
        at[lengths[i]] = '\0';
        at += lengths[i] + 1;
    }
    auto* opaque = reinterpret_cast<KSDOPAQUEDATA*>(m_opaque.data());
    opaque->agentType = agentType;
    opaque->titleLength = static_cast<std::uint32_t>(lengths[0] + 1);
    opaque->subjectLength = static_cast<std::uint32_t>(lengths[1] + 1);
    opaque->authorLength = static_cast<std::uint32_t>(lengths[2] + 1);
    opaque->locationLength = static_cast<std::uint32_t>(lengths[3] + 1);
    opaque->textLength = static_cast<std::uint32_t>(lengths[4] + 1);
}

void CIndex::AddAttributes(const AGENT_ENTRY& agent) {
    for (const TConvAttribute& attribute : m_attributes) {
        // The terminating zero belongs to the length, so the value's last
        // word ends inside it.
        const auto* at = reinterpret_cast<const unsigned char*>(attribute.value);
        const unsigned char* end = at + std::strlen(attribute.value) + 1;
        std::uint32_t count = 0;
        const unsigned char* word;
        std::uint32_t length;
        while (count < kBatch && m_wordFns.NextWord(at, static_cast<std::uint32_t>(end - at), &word, &length)) {
            fill_item(m_items[count++], word, length, end);
            at = word + length;
        }
        IdxDocumentAddAttribute(m_index, attribute.name, m_items.data(), count);
        IdxDocumentAddWordStream(m_index, m_items.data(), count);
    }
    const auto* tag = reinterpret_cast<const unsigned char*>(agent.tag.data());
    fill_item(m_items[0], tag, static_cast<std::uint32_t>(agent.tag.size()), tag + agent.tag.size());
    IdxDocumentAddAttribute(m_index, kAgentField, m_items.data(), 1);
}

void CIndex::IndexText(std::uint32_t firstCount, std::uint32_t firstResult) {
    TConvBlock block = m_link->Block();
    unsigned char* text = block.text_area();
    std::uint32_t kept = BreakText(text, firstCount);
    std::uint32_t last = firstResult;
    for (std::uint32_t reads = 1; last == TCONV_READ_MORE && !StopRequested(); ++reads) {
        if (reads == kMaxReads) {
            kept = 0;
            break;
        }
        block.set_read(kept);
        // A worker that hangs or dies now ends the document with what it has.
        if (!m_link->Call()) return;
        const std::uint32_t result = block.read_result();
        const std::uint32_t count = block.read_count();
        if ((result != TCONV_READ_MORE && result != TCONV_READ_LAST) || count == 0 ||
            count > TCONV_TEXT_AREA_SIZE - kept) {
            kept = 0;
            break;
        }
        last = result;
        kept = BreakText(text, kept + count);
    }
    if (kept > 0) {
        // The text ended inside a word: a separator after it makes it whole.
        text[kept] = static_cast<unsigned char>(m_wordFns.SpaceChar());
        BreakText(text, kept + 1);
    }
}

std::uint32_t CIndex::BreakText(unsigned char* text, std::uint32_t length) {
    const unsigned char* at = text;
    const unsigned char* end = text + length;
    const unsigned char* areaEnd = text + TCONV_TEXT_AREA_SIZE;
    std::uint32_t count = 0;
    const unsigned char* word;
    std::uint32_t wordLength;
    while (m_wordFns.NextWord(at, static_cast<std::uint32_t>(end - at), &word, &wordLength)) {
        fill_item(m_items[count++], word, wordLength, areaEnd);
        if (count == kBatch) {
            AddWordBatch(count);
            count = 0;
        }
        at = word + wordLength;
    }
    if (count > 0) AddWordBatch(count);

    // The unfinished last word moves to the start of the area, to be read on
    // with the next piece. Only its first kMaxWord bytes can reach the index,
    // so no more are kept: a run of letters longer than a piece can then
    // never fill the area and stop the reading.
    const unsigned char* first;
    if (!m_wordFns.RemoveWhiteSpace(at, static_cast<std::uint32_t>(end - at), &first)) return 0;
    const auto kept = std::min(static_cast<std::uint32_t>(end - first), kMaxWord);
    std::memmove(text, first, kept);
    return kept;
}

void CIndex::AddWordBatch(std::uint32_t count) {
    IdxDocumentAddWordStream(m_index, m_items.data(), count);
    std::lock_guard lock(m_lock);
    m_words += count;
}
