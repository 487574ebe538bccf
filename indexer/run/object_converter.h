// Converts one object through a conversion link into the record of its
// document: the channel's object sequence (open, attributes, reads, close),
// the stored record with its summary, the attribute values and the text
// broken into words. Each conversion thread of a run has its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversion_link.h"
#include "document_steps.h"
#include "ksd_idx.h"
#include "ksd_words.h"
#include "tconv_channel.h"

// The stored record (KSDOPAQUEDATA): its header, where its object handle
// begins, and the room its buffers start with.
inline constexpr std::size_t kOpaqueHeader = sizeof(KSDOPAQUEDATA);
inline constexpr std::size_t kOpaqueHandleAt = offsetof(KSDOPAQUEDATA, objectHandleLength);
inline constexpr std::size_t kInitialOpaque = 1024;
// Words reach the engine in batches of at most this many items.
inline constexpr std::uint32_t kWordBatch = 128;

// The longest object handle a document can carry: it must fit the channel
// block and, with the five zeros of its texts, the engine's stored data.
inline constexpr std::uint32_t kMaxObjectHandle =
    std::min<std::uint32_t>(TCONV_HANDLE_MAX, KSD_OPAQUE_MAX - sizeof(KSDOPAQUEDATA) - 5);

class CObjectConverter {
public:
    // `stopRequested` is the run's stop request, looked at between pieces
    // of a document's text.
    CObjectConverter(const WORDENUM_VECTORS& words, std::function<bool()> stopRequested);

    // Converts the object (`handle`: an OBJECT_HANDLE of at most
    // kMaxObjectHandle bytes of data) of the agent with `agentType` and
    // `agentTag` with the worker of `link`, recording its document in
    // `steps`; nothing is recorded for an object that is not indexed. Ends
    // the record.
    void Convert(CConversionLink& link, std::uint32_t agentType, const std::string& agentTag,
                 const std::vector<unsigned char>& handle, CDocumentSteps& steps);

private:
    void ConvertObject(CConversionLink& link, std::uint32_t agentType, const std::string& agentTag,
                       CDocumentSteps& steps);
    // Copies the attributes out of the block; returns the object's date.
    std::int32_t ReadAttributes(TConvBlock block);
    void BuildOpaque(std::uint32_t agentType, const unsigned char* text, std::uint32_t length);
    void AddAttributes(const std::string& agentTag, CDocumentSteps& steps);
    void ReadText(CConversionLink& link, std::uint32_t firstCount, std::uint32_t firstResult, CDocumentSteps& steps);
    // Records the words of the first `length` bytes of the block's text area
    // (`text`); returns the bytes of the unfinished last word kept at its start.
    std::uint32_t BreakText(unsigned char* text, std::uint32_t length, CDocumentSteps& steps);
    std::uint32_t HandleLength() const;

    const WORDENUM_VECTORS m_wordFns;
    const std::function<bool()> m_stopRequested;
    // The current object's KSDOPAQUEDATA record, starting with its handle;
    // grows when an object needs more.
    std::vector<unsigned char> m_opaque;
    // The current object's attribute area, copied out of the channel block,
    // and its attributes pointing into it.
    std::vector<unsigned char> m_attributeArea;
    std::vector<TConvAttribute> m_attributes;
    std::vector<IDXWORDITEMSTRUCT> m_items;
};
