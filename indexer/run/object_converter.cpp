#include "object_converter.h"

#include <cstddef>
#include <cstring>

#include "INDEX.h"
#include "ksd_cmn.h"
#include "tamber_resources.h"

namespace {

// The engine keeps at most this many bytes of a word.
constexpr std::uint32_t kMaxWord = 99;
constexpr std::uint32_t kSummaryChars = 200;
// Room the stored texts need beyond the four attribute values: their four
// zeros, and the summary with its zero.
constexpr std::size_t kTextRoom = 4 + kSummaryChars + 1;
constexpr std::uint32_t kMaxReads = 10000;
// The field that holds every document's agent tag.
constexpr const char* kAgentField = "ksda";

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

CObjectConverter::CObjectConverter(const WORDENUM_VECTORS& words, std::function<bool()> stopRequested)
    : m_wordFns(words), m_stopRequested(std::move(stopRequested)), m_opaque(kInitialOpaque),
      m_attributeArea(kInitialOpaque), m_items(kWordBatch) {}

std::uint32_t CObjectConverter::HandleLength() const {
    return reinterpret_cast<const KSDOPAQUEDATA*>(m_opaque.data())->objectHandleLength;
}

void CObjectConverter::Convert(CConversionLink& link, std::uint32_t agentType, const std::string& agentTag,
                               const std::vector<unsigned char>& handle, CDocumentSteps& steps) {
    try {
        // The stored record begins with the handle as the agent filled it.
        const std::size_t size = kOpaqueHandleAt + handle.size();
        if (m_opaque.size() < size) m_opaque.resize(size);
        auto* opaque = reinterpret_cast<KSDOPAQUEDATA*>(m_opaque.data());
        opaque->titleLength = opaque->subjectLength = opaque->authorLength = 0;
        opaque->locationLength = opaque->textLength = 0;
        std::memcpy(m_opaque.data() + kOpaqueHandleAt, handle.data(), handle.size());
        if (!m_stopRequested()) ConvertObject(link, agentType, agentTag, steps);
        steps.Finish();
    } catch (...) {
        steps.Finish(std::current_exception());
    }
}

void CObjectConverter::ConvertObject(CConversionLink& link, std::uint32_t agentType, const std::string& agentTag,
                                     CDocumentSteps& steps) {
    link.EnsureWorker();
    TConvBlock block = link.Block();
    block.set_open(agentType, reinterpret_cast<const OBJECT_HANDLE*>(m_opaque.data() + kOpaqueHandleAt));
    if (!link.Call() || block.open_result() != TCONV_OK) return;

    block.set_command(TCONV_CMD_ATTRIBUTES);
    if (!link.Call()) return;
    const std::int32_t date = ReadAttributes(block);

    block.set_read(0);
    if (!link.Call()) return;
    const std::uint32_t result = block.read_result();
    const std::uint32_t count = block.read_count();
    if ((result != TCONV_READ_MORE && result != TCONV_READ_LAST) || count == 0 || count > TCONV_TEXT_AREA_SIZE) {
        block.set_command(TCONV_CMD_CLOSE);
        link.Call();
        return;
    }

    std::string location;
    for (const TConvAttribute& attribute : m_attributes) {
        if (std::strcmp(attribute.name, TAMBER_ATTR_LOCATION) == 0) {
            location = attribute.value;
            break;
        }
    }
    BuildOpaque(agentType, block.text_area(), count);
    steps.Start(date, m_opaque.data(), KsdOpaqueSize(reinterpret_cast<const KSDOPAQUEDATA*>(m_opaque.data())),
                location);
    AddAttributes(agentTag, steps);
    ReadText(link, count, result, steps);
    // A worker that failed during the text is replaced anyway; a close sent
    // to a hung one would only wait out the time-out again.
    if (link.Alive()) {
        block.set_command(TCONV_CMD_CLOSE);
        link.Call();
    }
}

std::int32_t CObjectConverter::ReadAttributes(TConvBlock block) {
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

void CObjectConverter::BuildOpaque(std::uint32_t agentType, const unsigned char* text, std::uint32_t length) {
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
    const std::size_t handle = HandleLength();
    std::size_t budget = KSD_OPAQUE_MAX - kOpaqueHeader - handle - 5;
    for (int i : {3, 0, 1, 2, 4}) {
        lengths[i] = std::min(lengths[i], budget);
        budget -= lengths[i];
    }

    const std::size_t needed = kOpaqueHeader + handle + lengths[0] + lengths[1] + lengths[2] + lengths[3] + kTextRoom;
    if (m_opaque.size() < needed) m_opaque.resize(needed);

    unsigned char* at = m_opaque.data() + kOpaqueHeader + handle;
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

void CObjectConverter::AddAttributes(const std::string& agentTag, CDocumentSteps& steps) {
    for (const TConvAttribute& attribute : m_attributes) {
        // The terminating zero belongs to the length, so the value's last
        // word ends inside it.
        const auto* at = reinterpret_cast<const unsigned char*>(attribute.value);
        const unsigned char* end = at + std::strlen(attribute.value) + 1;
        std::uint32_t count = 0;
        const unsigned char* word;
        std::uint32_t length;
        while (count < kWordBatch && m_wordFns.NextWord(at, static_cast<std::uint32_t>(end - at), &word, &length)) {
            fill_item(m_items[count++], word, length, end);
            at = word + length;
        }
        steps.Attribute(attribute.name, m_items.data(), count, true);
    }
    const auto* tag = reinterpret_cast<const unsigned char*>(agentTag.data());
    fill_item(m_items[0], tag, static_cast<std::uint32_t>(agentTag.size()), tag + agentTag.size());
    steps.Attribute(kAgentField, m_items.data(), 1, false);
}

void CObjectConverter::ReadText(CConversionLink& link, std::uint32_t firstCount, std::uint32_t firstResult,
                                CDocumentSteps& steps) {
    TConvBlock block = link.Block();
    unsigned char* text = block.text_area();
    std::uint32_t kept = BreakText(text, firstCount, steps);
    std::uint32_t last = firstResult;
    for (std::uint32_t reads = 1; last == TCONV_READ_MORE && !m_stopRequested() && !steps.Abandoned(); ++reads) {
        if (reads == kMaxReads) {
            kept = 0;
            break;
        }
        block.set_read(kept);
        // A worker that hangs or dies now ends the document with what it has.
        if (!link.Call()) return;
        const std::uint32_t result = block.read_result();
        const std::uint32_t count = block.read_count();
        if ((result != TCONV_READ_MORE && result != TCONV_READ_LAST) || count == 0 ||
            count > TCONV_TEXT_AREA_SIZE - kept) {
            kept = 0;
            break;
        }
        last = result;
        kept = BreakText(text, kept + count, steps);
    }
    if (kept > 0) {
        // The text ended inside a word: a separator after it makes it whole.
        text[kept] = static_cast<unsigned char>(m_wordFns.SpaceChar());
        BreakText(text, kept + 1, steps);
    }
}

std::uint32_t CObjectConverter::BreakText(unsigned char* text, std::uint32_t length, CDocumentSteps& steps) {
    const unsigned char* at = text;
    const unsigned char* end = text + length;
    const unsigned char* areaEnd = text + TCONV_TEXT_AREA_SIZE;
    std::uint32_t count = 0;
    const unsigned char* word;
    std::uint32_t wordLength;
    while (m_wordFns.NextWord(at, static_cast<std::uint32_t>(end - at), &word, &wordLength)) {
        fill_item(m_items[count++], word, wordLength, areaEnd);
        if (count == kWordBatch) {
            steps.Body(m_items.data(), count);
            count = 0;
        }
        at = word + wordLength;
    }
    if (count > 0) steps.Body(m_items.data(), count);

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
