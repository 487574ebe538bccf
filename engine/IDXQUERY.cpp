// The exported search functions. A search takes the index mutex, opens the
// searchable index through the engine's single state block, ranks, and
// keeps both until IdxEndSearch; results are fetched one at a time.
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

#include "IDX.h"
#include "datafile.h"
#include "idxrank.h"
#include "ksd_idxquery.h"
#include "platform/errors.h"

namespace {

constexpr std::uint32_t kBufferStart = 1024;
constexpr std::uint32_t kNoResult = 0xFFFFFFFFu;
constexpr std::int64_t kJulian1970 = 2440588;

CTYPE8_VECTORS char_tables() {
    CTYPE8_VECTORS chars{};
    GetCtype8Pointers(&chars);
    return chars;
}

struct IdxSearch {
    explicit IdxSearch(const CTYPE8_VECTORS& c) : chars(c), rank(chars) {}

    std::vector<unsigned char> buffer = std::vector<unsigned char>(kBufferStart);  // opaque data of the result held
    std::uint32_t length = 0;                                                    // of that opaque data
    std::int32_t score = 0;
    std::int32_t date = 0;
    CTYPE8_VECTORS chars;
    CIdxRank rank;  // the index, term lists, results and counters
    std::uint32_t cursor = kNoResult;
    std::uint32_t marker = IDX_SEARCH_MARKER;
};

// The live search of this process, or null for anything else: a handle is
// compared with the registered object before anything is read through it.
IdxSearch* live(void* handle) {
    IdxState* state = IdxGetState();
    if (!handle || !state || handle != state->search) return nullptr;
    auto* search = static_cast<IdxSearch*>(handle);
    return search->marker == IDX_SEARCH_MARKER ? search : nullptr;
}

// The UTC offset of local time at a moment.
long utc_offset(std::time_t t) {
    std::tm local{};
    return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

// Local midnight at the start of a day counted from 1 January 1970; 0 when
// it cannot be represented. mktime examines the zone's file again on every
// call; localtime_r goes by the rules read when the search started. A
// midnight with no change of the UTC offset within a day either side exists
// once and is found from the offset alone; near a change (where midnight may
// be missing or come twice) mktime decides as ever.
std::int32_t day_to_time(std::uint16_t day) {
    constexpr std::time_t kDay = 86400;
    constexpr std::time_t kNoChange = kDay + 2 * 3600;  // wider than any change of a zone's offset
    const std::time_t utc = static_cast<std::time_t>(day) * kDay;
    const long offset = utc_offset(utc);
    const std::time_t midnight = utc - offset;
    if (utc_offset(midnight) == offset && utc_offset(midnight - kNoChange) == offset &&
        utc_offset(midnight + kNoChange) == offset)
        return midnight < 0 || midnight > std::numeric_limits<std::int32_t>::max() ? 0
                                                                                  : static_cast<std::int32_t>(midnight);
    // Civil date of a Julian day number (Fliegel and Van Flandern).
    std::int64_t l = day + kJulian1970 + 68569;
    const std::int64_t n = 4 * l / 146097;
    l -= (146097 * n + 3) / 4;
    const std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    std::tm t{};
    t.tm_mday = static_cast<int>(l - 2447 * j / 80);
    l = j / 11;
    t.tm_mon = static_cast<int>(j + 2 - 12 * l) - 1;
    t.tm_year = static_cast<int>(100 * (n - 49) + i + l) - 1900;
    t.tm_isdst = -1;
    const std::time_t value = std::mktime(&t);
    if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(value);
}

// Gives back the index mutex of a search that could not start.
void release_search_lock(IdxState* state) {
    if (!IdxUnlock(state->search_lock))
        IDX_LOG("IDXQUERY", "ERROR: IdxStartSearch(): a problem was encountered releasing a lock during search.");
    state->search_lock = nullptr;
}

// Ends a search: closes the index, releases the mutex, frees the object.
std::uint32_t end_search(IdxSearch* search) {
    std::uint32_t result = 0;
    if (!IdxClose(search)) result = IDX_E_CLOSE;
    IdxState* state = IdxGetState();
    if (!IdxUnlock(state->search_lock)) {
        IDX_LOG("IDXQUERY", "ERROR: IdxEndSearch() could not release idx lock.");
        if (result == 0) result = IDX_E_BADARG;
    }
    state->search_lock = nullptr;
    search->marker = 0;
    state->search = nullptr;
    IdxSetSearchObject(nullptr);
    delete search;
    return result;
}

std::uint32_t fetch(IdxSearch* search, std::int64_t i, KSDSEARCHRESULT* record, std::uint32_t size,
                    std::uint32_t* needed) {
    if (search->buffer.empty()) return IDX_E_BADARG;
    CIdxRank& rank = search->rank;
    if (i < 0 || i >= rank.m_nTotalMatches || i >= IDXRANK_CAPACITY) return plat::ERROR_NO_MORE_ITEMS;
    if (rank.m_nMatchedDocs == 0) return plat::ERROR_NO_DATA;
    // Estimated totals can exceed what was kept.
    if (i >= rank.m_nMatchedDocs) return plat::ERROR_NO_MORE_ITEMS;
    if (rank.m_nCursor != i) {
        const idxrank_result& r = rank.m_results[i];
        wx7_doc_info info{};
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (wx7_doc_lookup(rank.m_pIndex, r.document, &info, search->buffer.data(),
                               static_cast<std::uint32_t>(search->buffer.size())) != 0)
                return plat::ERROR_NO_MORE_ITEMS;
            if (info.length <= search->buffer.size()) break;
            search->buffer.resize(info.length);
        }
        search->length = info.length;
        search->date = day_to_time(info.date);
        search->score = r.score;
        rank.m_nCursor = static_cast<std::int32_t>(i);
    }
    if (!record || size < KSDSEARCHRESULT_HEADER || size - KSDSEARCHRESULT_HEADER < search->length) {
        if (needed) *needed = search->length + KSDSEARCHRESULT_HEADER;
        return plat::ERROR_INSUFFICIENT_BUFFER;
    }
    record->score = search->score;
    record->date = search->date;
    std::memcpy(reinterpret_cast<unsigned char*>(record) + KSDSEARCHRESULT_HEADER, search->buffer.data(),
                search->length);
    search->cursor = static_cast<std::uint32_t>(i) + 1;
    return 0;
}

}  // namespace

std::uint32_t IdxStartSearch(void** handle, const char* query, const char* ranking, std::uint32_t* total) {
    if (total) *total = 0;
    if (!handle) return IDX_E_BADARG;
    *handle = nullptr;
    IdxState* state = IdxGetState();
    if (!state) return IDX_E_BADARG;
    if (!query) return IDX_E_QUERY;
    // The zone's rules as they are now, for the result dates (day_to_time).
    tzset();
    // One search per process: a search still open is ended first, so that
    // its handle turns invalid instead of pointing at a closed index.
    if (IdxSearch* open = live(const_cast<void*>(state->search))) end_search(open);
    auto search = std::make_unique<IdxSearch>(char_tables());

    state->search_lock = IdxLock();
    if (!state->search_lock) {
        IDX_LOG("IDXQUERY", "IdxStartSearch(): failed to take out lock.");
        return IDX_E_BADARG;
    }
    void* opened = nullptr;
    try {
        opened = IdxOpen(IDX_TYPE_SEARCH, IDX_OPEN_SEARCH);
    } catch (...) {
        // A damaged parameter file or a missing index file: the mutex is not
        // held for the life of the process.
        release_search_lock(state);
        throw;
    }
    if (!opened) {
        release_search_lock(state);
        return state->last_error == IDX_E_NOINDEX ? IDX_E_NOINDEX : plat::ERROR_OPEN_FAILED;
    }
    IdxSearch* s = search.release();
    state->search = s;
    IdxSetSearchObject(s);
    std::uint32_t rc;
    try {
        rc = s->rank.Search(state->index.get(), query, ranking, 1, 0, 0x7FFFFFFF);
    } catch (...) {
        // A broken index file: the search still ends, so that the mutex is
        // not held for the life of the process, and the next search opens
        // the index afresh.
        end_search(s);
        IdxForgetSearchIndex();
        throw;
    }
    if (rc != 0) {
        end_search(s);
        return rc;
    }
    s->cursor = s->rank.m_nTotalMatches > 0 ? 0 : kNoResult;
    if (total) *total = s->rank.m_nTotalMatches;
    *handle = s;
    return 0;
}

std::uint32_t IdxGetSearchResult(void* handle, KSDSEARCHRESULT* record, std::uint32_t size, std::uint32_t* needed) {
    IdxSearch* search = live(handle);
    if (!search) return plat::ERROR_INVALID_HANDLE;
    const std::int64_t i = search->cursor == kNoResult ? -1 : std::int64_t{search->cursor};
    return fetch(search, i, record, size, needed);
}

std::uint32_t IdxGetAtSearchResult(std::int32_t index, void* handle, KSDSEARCHRESULT* record, std::uint32_t size,
                                   std::uint32_t* needed) {
    IdxSearch* search = live(handle);
    if (!search) return plat::ERROR_INVALID_HANDLE;
    search->cursor = static_cast<std::uint32_t>(index);
    return fetch(search, index, record, size, needed);
}

std::uint32_t IdxSearchEnumHitWords(void* handle, IDXHITWORDSSTRUCT* terms, std::uint32_t capacity,
                                    std::uint32_t* count) {
    IdxSearch* search = live(handle);
    if (!search) return plat::ERROR_INVALID_HANDLE;
    const CIdxRank& rank = search->rank;
    const std::uint32_t n = static_cast<std::uint32_t>(rank.m_usedTerms.size() + rank.m_unusedTerms.size());
    if (count) *count = n;
    if (!terms || capacity < n) return plat::ERROR_INSUFFICIENT_BUFFER;
    std::uint32_t k = 0;
    for (const CRankedTermList* list : {&rank.m_usedTerms, &rank.m_unusedTerms}) {
        for (const CRankedTerm& t : *list) {
            terms[k].frequency = t.m_nFrequency;
            terms[k].exact = t.m_bExact ? 1 : 0;
            terms[k].notUsed = list == &rank.m_unusedTerms ? 1 : 0;
            terms[k].text = t.m_strText;
            ++k;
        }
    }
    return 0;
}

std::uint32_t IdxEndSearch(void* handle) {
    IdxSearch* search = live(handle);
    if (!search) return plat::ERROR_INVALID_HANDLE;
    return end_search(search);
}
