#include "document_steps.h"

#include <algorithm>
#include <cstring>

namespace {

// Record layout, native byte order (the record never leaves the process):
//   kStart  date, opaque size, opaque bytes, location size, location bytes
//   kField  name size, name bytes, words; kAttribute the same
//   kBody   words
// where words are a count, then per word its length in one byte and its bytes.
enum Step : unsigned char { kStart, kAttribute, kField, kBody };

// Recorded steps are handed over in parts of about this size: the replay
// wakes once per part, not once per batch of words.
constexpr std::size_t kPart = 16 * 1024;

class Reader {
public:
    Reader(const unsigned char* at, const unsigned char* end) : at_(at), end_(end) {}
    bool done() const { return at_ == end_; }
    unsigned char byte() { return *at_++; }
    std::uint32_t word() {
        std::uint32_t value;
        std::memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    const unsigned char* bytes(std::size_t size) {
        const unsigned char* start = at_;
        at_ += size;
        return start;
    }
    std::uint32_t items(std::vector<IDXWORDITEMSTRUCT>& items) {
        const std::uint32_t count = word();
        if (items.size() < count) items.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned char length = byte();
            items[i].length = length;
            std::memcpy(items[i].text, bytes(length), length);
            items[i].text[length] = '\0';
        }
        return count;
    }

private:
    const unsigned char* at_;
    const unsigned char* end_;
};

}  // namespace

CDocumentSteps::CDocumentSteps(CHeldSteps& held) : m_held(held) {}

void CDocumentSteps::Append(const void* bytes, std::size_t size) {
    const auto* from = static_cast<const unsigned char*>(bytes);
    m_recording.insert(m_recording.end(), from, from + size);
}

void CDocumentSteps::AppendItems(const IDXWORDITEMSTRUCT* items, std::uint32_t count) {
    AppendWord(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto length = static_cast<unsigned char>(std::min<std::uint32_t>(items[i].length, 99));
        m_recording.push_back(length);
        Append(items[i].text, length);
    }
    if (m_recording.size() >= kPart) Publish(false);
}

void CDocumentSteps::Start(std::int32_t date, const unsigned char* opaque, std::size_t size,
                           const std::string& location) {
    if (m_abandoned) return;
    // Room for a whole part from the start: the recording never grows step by step.
    m_recording.reserve(kPart + 2048);
    m_recording.push_back(kStart);
    AppendWord(static_cast<std::uint32_t>(date));
    AppendWord(static_cast<std::uint32_t>(size));
    Append(opaque, size);
    AppendWord(static_cast<std::uint32_t>(location.size()));
    Append(location.data(), location.size());
}

void CDocumentSteps::Attribute(const char* name, const IDXWORDITEMSTRUCT* items, std::uint32_t count,
                               bool alsoWords) {
    if (m_abandoned) return;
    const std::size_t length = std::strlen(name);
    m_recording.push_back(alsoWords ? kAttribute : kField);
    AppendWord(static_cast<std::uint32_t>(length));
    Append(name, length + 1);
    AppendItems(items, count);
}

void CDocumentSteps::Body(const IDXWORDITEMSTRUCT* items, std::uint32_t count) {
    if (m_abandoned) return;
    m_recording.push_back(kBody);
    AppendItems(items, count);
}

void CDocumentSteps::Finish(std::exception_ptr failure) {
    m_failure = std::move(failure);
    Publish(true);
    std::vector<unsigned char>().swap(m_recording);
}

void CDocumentSteps::Publish(bool last) {
    std::unique_lock lock(m_held.lock);
    const std::size_t size = m_recording.size();
    while (!m_abandoned && size > 0) {
        if (m_publishedInMemory < kHeldBytes && (m_replaying || !m_held.MemoryFull())) {
            KeepInMemory();
            break;
        }
        // The record being replayed never spills: the replay takes its
        // steps as fast as a write and a read back would.
        const std::int64_t offset = m_replaying ? -1 : m_held.ReserveSpill(size);
        if (offset >= 0) {
            lock.unlock();
            const bool written = m_held.WriteSpill(offset, m_recording);
            lock.lock();
            // The room given back here needs no word of its own: after a
            // failed write nothing spills any more, and an abandoned record
            // tells every waiter on its way out.
            if (!written) {
                m_held.ReleaseSpill(size);
                m_held.StopSpilling();
                continue;
            }
            if (m_abandoned) {
                m_held.ReleaseSpill(size);
                break;
            }
            m_published.push_back({{}, offset, size});
            break;
        }
        // The end is never held back: a finished record frees its converter.
        if (last) {
            KeepInMemory();
            break;
        }
        m_held.changed.wait(lock);
    }
    m_recording.clear();
    m_finished = last;
    m_held.changed.notify_all();
}

void CDocumentSteps::KeepInMemory() {
    if (m_published.empty() || m_published.back().spillOffset >= 0) m_published.emplace_back();
    Part& part = m_published.back();
    part.bytes.insert(part.bytes.end(), m_recording.begin(), m_recording.end());
    m_publishedInMemory += m_recording.size();
    m_held.bytes += m_recording.size();
}

void CDocumentSteps::Abandon() {
    std::lock_guard lock(m_held.lock);
    m_abandoned = true;
    for (const Part& part : m_published)
        if (part.spillOffset >= 0) m_held.ReleaseSpill(part.spilledBytes);
    m_held.bytes -= m_publishedInMemory;
    m_publishedInMemory = 0;
    m_published = {};
    m_held.changed.notify_all();
}

bool CDocumentSteps::Replay(Sink& sink, std::vector<IDXWORDITEMSTRUCT>& items) {
    std::deque<Part> parts;
    std::vector<unsigned char> spilled;
    bool started = false;
    for (bool last = false; !last;) {
        {
            std::unique_lock lock(m_held.lock);
            m_replaying = true;
            m_held.changed.notify_all();
            m_held.changed.wait(lock, [this] { return !m_published.empty() || m_finished; });
            m_held.bytes -= m_publishedInMemory;
            m_publishedInMemory = 0;
            parts.clear();
            parts.swap(m_published);
            // Publish(true) appends before it marks the end: all is here.
            last = m_finished;
            m_held.changed.notify_all();
        }
        for (const Part& part : parts) {
            if (part.spillOffset < 0) {
                started |= ReplayPart(part.bytes, sink, items);
                continue;
            }
            m_held.ReadSpill(part.spillOffset, part.spilledBytes, spilled);
            {
                std::lock_guard lock(m_held.lock);
                if (m_held.ReleaseSpill(part.spilledBytes)) m_held.changed.notify_all();
            }
            started |= ReplayPart(spilled, sink, items);
        }
    }
    if (m_failure) std::rethrow_exception(m_failure);
    return started;
}

bool CDocumentSteps::ReplayPart(const std::vector<unsigned char>& part, Sink& sink,
                                std::vector<IDXWORDITEMSTRUCT>& items) {
    bool started = false;
    // A step never spans two parts: parts are handed over between steps.
    Reader in(part.data(), part.data() + part.size());
    while (!in.done()) {
        const auto step = static_cast<Step>(in.byte());
        if (step == kStart) {
            const auto date = static_cast<std::int32_t>(in.word());
            const std::uint32_t size = in.word();
            const unsigned char* record = in.bytes(size);
            // The stored record is read through its header's fields: it is
            // copied out of the part, where it may lie unaligned.
            m_opaque.assign(record, record + size);
            const std::uint32_t length = in.word();
            const std::string location(reinterpret_cast<const char*>(in.bytes(length)), length);
            sink.Start(date, reinterpret_cast<const KSDOPAQUEDATA*>(m_opaque.data()), location);
            started = true;
        } else if (step == kBody) {
            const std::uint32_t count = in.items(items);
            sink.Body(items.data(), count);
        } else {
            const std::uint32_t length = in.word();
            const auto* name = reinterpret_cast<const char*>(in.bytes(length + 1));
            const std::uint32_t count = in.items(items);
            sink.Attribute(name, items.data(), count, step == kAttribute);
        }
    }
    return started;
}
