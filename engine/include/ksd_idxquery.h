// The engine's search interface: start a ranked search over the searchable
// index, fetch its results one record at a time, list its ranking terms,
// end it.
//
// A search holds the cross-process index mutex from IdxStartSearch to
// IdxEndSearch, so the indexer's index swap waits for it. One search at a
// time per process; callers that search from several threads serialise
// their calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "ksd_idx.h"
#include "platform/errors.h"
#include "platform/exceptions.h"

// Result codes of the search functions besides the system error numbers
// ERROR_INVALID_HANDLE (6), ERROR_OPEN_FAILED (110), ERROR_INSUFFICIENT_BUFFER
// (122), ERROR_NO_DATA (232) and ERROR_NO_MORE_ITEMS (259), and the frame's
// IDX_E_BADARG (0xE0040200) and IDX_E_NOINDEX (0xE0040205). 0xE0040204 is
// reserved: the front ends pass it through, the engine never returns it.
inline constexpr std::uint32_t IDX_E_QUERY = 0xE0040201u;    // query missing or malformed, bad ranking term
inline constexpr std::uint32_t IDX_E_TERMLEN = 0xE0040202u;  // a quoted or parenthesised ranking term over 499 bytes
inline constexpr std::uint32_t IDX_E_CLOSE = 0xE0040203u;    // the index could not be closed at the end

// Most results a search keeps.
inline constexpr std::uint32_t IDX_MAX_RESULTS = 200;

#pragma pack(push, 1)
// One result as IdxGetSearchResult writes it into the caller's buffer: the
// score, the document's date as local midnight of its day in seconds since
// 1970 (0 when it cannot be converted), and right after these 8 bytes the
// document's KSDOPAQUEDATA exactly as it was stored at indexing.
struct KSDSEARCHRESULT {
    std::int32_t score;
    std::int32_t date;
    KSDOPAQUEDATA opaque;  // the whole stored record follows in the buffer
};
#pragma pack(pop)

inline constexpr std::uint32_t KSDSEARCHRESULT_HEADER = 8;
static_assert(offsetof(KSDSEARCHRESULT, opaque) == KSDSEARCHRESULT_HEADER);

// One ranking term as IdxSearchEnumHitWords lists it.
struct IDXHITWORDSSTRUCT {
    std::uint32_t frequency;  // count in the index, or the estimate for phrases and queries
    std::int32_t exact;       // 1 when frequency is exact
    std::int32_t notUsed;     // 1 when the term took no part in ranking
    std::string text;         // the term as written, without its quotes or parentheses
};

// Runs a search. query: the Boolean query (may be empty, not null).
// ranking: the ranking terms (null counts as empty). On success *handle is
// the search and *total the number of matching documents. A search that
// keeps no result returns ERROR_NO_DATA and no handle.
std::uint32_t IdxStartSearch(void** handle, const char* query, const char* ranking, std::uint32_t* total);

// Writes the result at the cursor into record (size bytes in all, header
// included) and advances the cursor. A null or too small record returns
// ERROR_INSUFFICIENT_BUFFER with *needed set; nothing else changes.
std::uint32_t IdxGetSearchResult(void* handle, KSDSEARCHRESULT* record, std::uint32_t size,
                                 std::uint32_t* needed);

// Moves the cursor to `index`, then does what IdxGetSearchResult does.
std::uint32_t IdxGetAtSearchResult(std::int32_t index, void* handle, KSDSEARCHRESULT* record,
                                   std::uint32_t size, std::uint32_t* needed);

// Fills `terms` with the ranking terms used (rarest first), then those not
// used. *count receives their number; ERROR_INSUFFICIENT_BUFFER when terms
// is null or capacity is smaller.
std::uint32_t IdxSearchEnumHitWords(void* handle, IDXHITWORDSSTRUCT* terms, std::uint32_t capacity,
                                    std::uint32_t* count);

// Ends the search: closes the index and releases the index mutex.
std::uint32_t IdxEndSearch(void* handle);

// The search functions raise plat::FileException when an index file is
// missing or damaged and std::bad_alloc (plat::MemoryException) when memory
// runs out, as the whole engine does. For callers that take result codes
// only: the result of `call`, or ERROR_INTERNAL_DB_CORRUPTION (1358, the
// index is damaged or changed) for a file exception and
// ERROR_NOT_ENOUGH_MEMORY (8) for a memory one. A start that raised holds
// neither a search nor the index mutex.
template <typename Call>
std::uint32_t IdxCodeOf(Call call) {
    try {
        return call();
    } catch (const plat::FileException&) {
        return plat::ERROR_INTERNAL_DB_CORRUPTION;
    } catch (const std::bad_alloc&) {
        return plat::ERROR_NOT_ENOUGH_MEMORY;
    }
}
