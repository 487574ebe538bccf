// One fetched result: a 32-bit source index (0 = the local index, otherwise
// the type of the gateway that delivered it) followed by the search-result
// record (score, date, the document's stored data). The record comes from
// the engine or from a gateway, so every field is read within its bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ksd_agent.h"

class ResultRecord {
public:
    // A record area of `recordSize` bytes for the fetch to fill.
    ResultRecord(std::uint32_t source, std::uint32_t recordSize);

    unsigned char* RecordArea() { return bytes_.data() + kSourceSize; }
    std::uint32_t RecordSize() const { return static_cast<std::uint32_t>(bytes_.size() - kSourceSize); }

    std::uint32_t Source() const;
    bool FromGateway() const { return Source() != 0; }

    std::int32_t Score() const;
    std::int32_t Date() const;  // seconds since 1970; 0 when unknown
    std::uint32_t AgentType() const;

    // The stored texts, each up to its terminating 0 within its area; empty
    // when the record's areas do not fit in it.
    std::string_view Title() const;
    std::string_view Subject() const;
    std::string_view Author() const;
    std::string_view Location() const;
    std::string_view Text() const;

    // The object handle; null when the stored data do not fit in the record.
    const OBJECT_HANDLE* ObjectHandle() const;
    // A copy of the object handle (its length and bytes) for a thread that
    // may outlive the row; empty when there is none.
    std::vector<unsigned char> ObjectHandleCopy() const;

private:
    static constexpr std::size_t kSourceSize = 4;
    enum Area { kHandle, kTitle, kSubject, kAuthor, kLocation, kText };
    // Offset (from the start of the stored data) and length of an area;
    // false when the stored data's areas do not fit in the record.
    bool AreaOf(Area area, std::size_t* offset, std::size_t* length) const;
    std::string_view TextOf(Area area) const;
    const unsigned char* Opaque() const;

    std::vector<unsigned char> bytes_;
};
