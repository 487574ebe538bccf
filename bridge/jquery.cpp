// The bridge's searches: reading a request, translating its query, running
// the search through the engine and writing the response lines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "brlink_state.h"
#include "jquery.h"
#include "ksd_agent.h"
#include "ksd_brlink.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "ksd_idxquery.h"
#include "ksd_linetext.h"
#include "ksd_parseqry.h"
#include "platform/errors.h"
#include "platform/locale_time.h"

namespace {

// Every parameter key a request may carry. A value ends at the nearest later occurrence of any of
// these, so an unknown parameter stays inside the value before it: "&q=a&x=b" gives "a&x=b" for
// "&q=".
constexpr std::string_view kKeys[] = {"&what=", "&stq=", "&q=",   "&r=",     "&d0=",
                                      "&d1=",   "&fmt=", "&lang=", "&debug=", "&dp="};

// The fields a simple query may restrict.
constexpr const char* kFields[] = {"location", "title",        "author", "subject", "from",
                                   "extension", "to",          "cc",     "recipient", "topic",
                                   "conversation", "custom",   "keywords", "comments", "template"};

// Limit on results per call, on the first-result index and on the last index handed out; 200
// according to the public header.
constexpr int kMostResults = static_cast<int>(IDX_MAX_RESULTS);
// Starting size of the record buffer in AppendResults, grown when the engine reports that it needs
// more; StartSearch also reserves this much response text per wanted result.
constexpr std::uint32_t kFirstRecordSize = 512;
// Number of term slots first offered to IdxSearchEnumHitWords before growing to the count it
// reports.
constexpr std::uint32_t kFirstTermCount = 7;
// Field prefix of the source terms that "&what=" appends to the query.
constexpr std::string_view kSourceField = "ksda:";

// The one search of the library, guarded by the search section.
struct SearchState {
    // The request as ReadRequest read it: query, ranking terms, count, first result, dates,
    // counts-only flag.
    SearchRequest request;
    // Engine search handle; non-null exactly while a search is open, which is what EndOpenSearch
    // and getNextResult test.
    void* handle = nullptr;
    // Zero-based index of the last result to hand out; -1 while nothing has been started.
    int last = -1;
    // Index of the next result to fetch; AppendResults advances it even when that fetch fails.
    int next = 0;
    std::uint32_t total = 0;
    // Lines collected but not yet handed out; startSearch and getNextResult move it out and clear
    // it on each call.
    std::string response;
};

// Used by startSearch, getNextResult, endSearch and shut-down; submitQuery ends any search open
// here and then works on a local SearchState.
SearchState g_search;

// The text after the first occurrence of `key`, up to the earliest later
// occurrence of any key.
std::string RequestValue(std::string_view request, std::string_view key) {
    // Only the first occurrence counts; a repeated key's later value is ignored.
    const std::size_t at = request.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + key.size();
    std::size_t end = request.size();
    // find gives npos for keys that do not occur later, so min keeps the end of the request when
    // no key follows.
    for (std::string_view other : kKeys) end = std::min(end, request.find(other, start));
    return std::string(request.substr(start, end - start));
}

std::string_view TrimLeft(std::string_view text) {
    // An all-blank text gives an empty view.
    const std::size_t start = text.find_first_not_of(" \t\r\n\f\v");
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

}  // namespace

std::uint32_t TranslateSimple(std::string_view text, std::string* query, std::string* ranking) {
    CParseQuery translator;
    // The simple-query parser learns the field names first; it writes the translated query and
    // ranking terms, and a nonzero result is passed on by ReadRequest as the error code.
    for (const char* field : kFields) translator.AddField(field, -1);
    return translator.ParseSimple(std::string(text), query, ranking, AGENT_TYPE_ALL);
}

// Joins the ranking terms as alternatives with the OR texts, for requests that restrict the source
// but give no query of their own.
std::string JoinRankingByOr(const std::string& ranking) {
    const BridgeTexts& texts = Bridge().texts;
    const std::string space = texts.get(IDS_BR_OR_SPACE);
    return JoinQueryTerms(ranking, texts.get(IDS_BR_OR_OPEN), space + texts.get(IDS_BR_OR_WORD) + space,
                          texts.get(IDS_BR_OR_CLOSE));
}

// Two request shapes: one starting "pg=q" translates "&q=" into both query and ranking; any other
// takes ranking terms from "&r=" (its translated query is dropped) and "&q=" verbatim in
// parentheses. `out` is reset first, so a failure leaves it partly filled; 0 or the first failing
// code.
std::uint32_t ReadRequest(std::string_view request, int count, SearchRequest* out) {
    SearchRequest& search = *out;
    search = SearchRequest{};
    // Out-of-range counts become 200: -5 or 500 give 200, 30 stays 30, 0 stays 0 and fetches
    // nothing.
    search.count = count < 0 || count > kMostResults ? kMostResults : count;
    request = TrimLeft(request);
    // One leading "?" is dropped after blanks, as in a URL query.
    if (request.starts_with('?')) request.remove_prefix(1);

    std::uint32_t code;
    // "pg=q" must open the request; the keys after it are still found anywhere in the text.
    if (request.starts_with("pg=q")) {
        code = TranslateSimple(RequestValue(request, "&q="), &search.query, &search.ranking);
    } else {
        std::string unused;
        code = TranslateSimple(RequestValue(request, "&r="), &unused, &search.ranking);
        const std::string query(TrimLeft(RequestValue(request, "&q=")));
        // Wrapped so that source and date restrictions joined with " & " apply to the whole raw
        // query.
        if (!query.empty()) search.query = "(" + query + ")";
    }
    // A translation failure is returned before any other parameter is checked.
    if (code != 0) return code;

    // "&fmt=n" asks for counts only: no term lines and no results.
    search.countsOnly = RequestValue(request, "&fmt=") == "n";

    const std::string what = RequestValue(request, "&what=");
    // Other or missing "&what=" values leave the query without a source restriction.
    if (what == "docs" || what == "cache" || what == "mail") {
        // With only ranking terms, their alternatives become the query, so the restriction does
        // not stand alone and match a whole source.
        if (search.query.empty() && !search.ranking.empty()) search.query = JoinRankingByOr(search.ranking);
        // Query "(x)" with "docs" gives "(x) & ksda:xx0"; an empty query gives just "ksda:xx0".
        const std::string separator = search.query.empty() ? "" : " & ";
        const std::string source(kSourceField);
        if (what == "docs") {
            search.query += separator + source + "xx0";
        } else if (what == "cache") {
            search.query += separator + source + "xx7";
        } else {
            search.query += separator + "(" + source + "xx2 OR " + source + "xx1 OR " + source + "xx3 OR " + source +
                            "xx6 OR " + source + "xx5 OR " + source + "xx4)";
        }
    }

    search.date0 = RequestValue(request, "&d0=");
    search.date1 = RequestValue(request, "&d1=");
    if (!CParseQuery::CheckDate(search.date0)) return BRLINK_E_DATE0;
    if (!CParseQuery::CheckDate(search.date1)) return BRLINK_E_DATE1;
    // Either date may be empty, giving an open range: only "&d1=" set appends "[-" + d1 + "]".
    if (!search.date0.empty() || !search.date1.empty())
        search.query += (search.query.empty() ? "" : " & ") + ("[" + search.date0 + "-" + search.date1 + "]");

    // "&stq=" is the zero-based first result; text that is not a number reads as 0, and values are
    // clamped to 0..200.
    const std::string first = RequestValue(request, "&stq=");
    if (!first.empty())
        search.first = static_cast<int>(std::clamp(std::strtol(first.c_str(), nullptr, 10), 0L, long{kMostResults}));

    if (Bridge().debug)
        WriteLogEntry(__FILE__, __LINE__, "CQuery is:%s\r\n\tranking is:%s", search.query.c_str(),
                      search.ranking.c_str());
    return 0;
}

namespace {

// Turns a failure from opening a search into the "error=" code: the engine's own query codes pass
// through unchanged, known system codes map to bridge codes and anything else becomes
// BRLINK_E_TRANSLATION. ERROR_NO_DATA is also what StartSearch sets for zero matches.
std::uint32_t StartCode(std::uint32_t code) {
    switch (code) {
        case plat::ERROR_NOT_ENOUGH_MEMORY: return BRLINK_E_MEMORY;
        case plat::ERROR_OPEN_FAILED: return BRLINK_E_NOINDEX;
        case plat::ERROR_NO_DATA: return BRLINK_E_NOMATCH;
        case plat::ERROR_INTERNAL_DB_CORRUPTION: return BRLINK_E_CHANGED;
        case IDX_E_BADARG:
        case IDX_E_QUERY:
        case IDX_E_TERMLEN:
        case 0xE0040204u:
        case IDX_E_NOINDEX: return code;
        default: return BRLINK_E_TRANSLATION;
    }
}

// Codes of a failed result fetch; ERROR_INTERNAL_DB_CORRUPTION includes records AppendResult
// rejects, and its BRLINK_E_CHANGED makes getNextResult end the search.
std::uint32_t FetchCode(std::uint32_t code) {
    switch (code) {
        case plat::ERROR_NOT_ENOUGH_MEMORY: return BRLINK_E_MEMORY;
        case plat::ERROR_INTERNAL_DB_CORRUPTION: return BRLINK_E_CHANGED;
        case plat::ERROR_INVALID_HANDLE:
        case IDX_E_BADARG: return IDX_E_BADARG;
        default: return BRLINK_E_TRANSLATION;
    }
}

// Codes of a failed close, appended by submitQuery only when no error line is there yet.
std::uint32_t EndCode(std::uint32_t code) {
    switch (code) {
        case plat::ERROR_INVALID_HANDLE:
        case IDX_E_BADARG: return IDX_E_BADARG;
        case IDX_E_CLOSE: return code;
        case plat::ERROR_INTERNAL_DB_CORRUPTION: return BRLINK_E_CHANGED;
        case plat::ERROR_NOT_ENOUGH_MEMORY: return BRLINK_E_MEMORY;
        default: return BRLINK_E_TRANSLATION;
    }
}

// A 0-terminated area of a stored record; empty when its length is 0.
std::string Area(const char* area, std::uint32_t length) {
    // strnlen keeps the read inside the area's length: a missing terminator cuts at the length, an
    // earlier 0 byte cuts there.
    return length == 0 ? std::string{} : std::string(area, strnlen(area, length));
}

std::string FormatDate(std::int32_t seconds) {
    // 0 seconds means the record has no date, so "date=" gets an empty value.
    if (seconds == 0) return {};
    const std::time_t time = seconds;
    std::tm local{};
    // A time the C library cannot convert also yields an empty value.
    if (!localtime_r(&time, &local)) return {};
    if (Bridge().isoDates) {
        char iso[16];
        // strftime gives 0 when the text does not fit; 16 bytes hold "YYYY-MM-DD" and its
        // terminator for four-digit years.
        return std::strftime(iso, sizeof iso, "%Y-%m-%d", &local) ? iso : std::string();
    }
    return plat::format_short_date(local);
}

// Writes the lines of one fetched result; false when the record does not
// hold the areas its header announces.
bool AppendResult(std::string& out, const std::vector<unsigned char>& buffer) {
    // The record must at least hold the header and the fixed opaque part before any field is read.
    if (buffer.size() < KSDSEARCHRESULT_HEADER + sizeof(KSDOPAQUEDATA)) return false;
    KSDSEARCHRESULT result;
    // Only the header bytes are copied; score and date are read from this copy.
    std::memcpy(&result, buffer.data(), KSDSEARCHRESULT_HEADER);
    // The opaque record follows the 8 header bytes; copied so that its
    // 32-bit fields are read aligned.
    std::vector<std::uint32_t> storage((buffer.size() - KSDSEARCHRESULT_HEADER + 3) / 4);
    // The vector rounds up to whole 32-bit words, so 13 remaining bytes take 4 words and its tail
    // stays zero.
    std::memcpy(storage.data(), buffer.data() + KSDSEARCHRESULT_HEADER, buffer.size() - KSDSEARCHRESULT_HEADER);
    const auto* opaque = reinterpret_cast<const KSDOPAQUEDATA*>(storage.data());
    // The size the opaque record declares must fit in what was fetched, or the caller treats the
    // record as damaged.
    if (KsdOpaqueSize(opaque) > buffer.size() - KSDSEARCHRESULT_HEADER) return false;

    const char* title = KsdOpaqueTitle(opaque);
    const std::string subject = Area(KsdOpaqueSubject(opaque), opaque->subjectLength);
    // The subject replaces the title when the title area is empty, begins with a 0 byte, or is two
    // bytes beginning with a blank.
    const bool noTitle = opaque->titleLength == 0 || title[0] == '\0' || (opaque->titleLength == 2 && title[0] == ' ');
    // Stored texts come from file names and documents: a line feed in one
    // must not begin a line (a forged result or object string) of its own.
    out += "title=" + LineText(noTitle ? subject : Area(title, opaque->titleLength)) + "\n";
    out += "text=" + LineText(Area(KsdOpaqueText(opaque), opaque->textLength)) + "\n";
    out += "author=" + LineText(Area(KsdOpaqueAuthor(opaque), opaque->authorLength)) + "\n";
    out += "subject=" + LineText(subject) + "\n";
    out += "location=" + LineText(Area(KsdOpaqueLocation(opaque), opaque->locationLength)) + "\n";
    out += "rank=" + std::to_string(result.score) + "\n";
    out += "date=" + FormatDate(result.date) + "\n";

    // Rebuilds an object handle as a 32-bit length followed by the handle bytes, the layout that
    // ObjectToObjectString is given as an OBJECT_HANDLE.
    std::vector<unsigned char> handle(sizeof(std::uint32_t) + opaque->objectHandleLength);
    std::memcpy(handle.data(), &opaque->objectHandleLength, sizeof(std::uint32_t));
    std::memcpy(handle.data() + sizeof(std::uint32_t), KsdOpaqueObjectHandle(opaque), opaque->objectHandleLength);
    std::string object;
    ObjectToObjectString(opaque->agentType, reinterpret_cast<const OBJECT_HANDLE*>(handle.data()), object);
    // The byte count of the object string, so a reader can check the "objectid=" line against it.
    out += "objectidlen=" + std::to_string(object.size()) + "\n";
    out += "objectid=" + object + "\n\n";
    return true;
}

// Fetches and writes results from search.next on, up to `count` attempts,
// never past search.last. 0, or the code of the "error=" line with which a
// failure ended the list.
std::uint32_t AppendResults(SearchState& search, int count) {
    // One buffer serves every record of the call; it grows on demand and is never shrunk.
    std::vector<unsigned char> buffer(kFirstRecordSize);
    // With next 10, last 14 and count 20, results 10 to 14 are fetched: five records.
    for (int done = 0; done < count && search.next <= search.last; ++done) {
        const int index = search.next++;
        std::uint32_t needed = 0;
        auto* record = reinterpret_cast<KSDSEARCHRESULT*>(buffer.data());
        std::uint32_t code =
            IdxCodeOf([&] { return IdxGetAtSearchResult(index, search.handle, record, buffer.size(), &needed); });
        if (code == plat::ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(needed);
            record = reinterpret_cast<KSDSEARCHRESULT*>(buffer.data());
            code = IdxCodeOf([&] { return IdxGetSearchResult(search.handle, record, buffer.size(), &needed); });
        }
        // The engine running out before search.last ends the list without an error line.
        if (code == plat::ERROR_NO_MORE_ITEMS) return 0;
        // A record that fails AppendResult's checks is reported as a damaged index.
        if (code == 0 && !AppendResult(search.response, buffer)) code = plat::ERROR_INTERNAL_DB_CORRUPTION;
        if (code != 0) {
            // The error line ends the response; the results already written stay in it.
            search.response += ErrorLine(FetchCode(code));
            return FetchCode(code);
        }
    }
    return 0;
}

// Runs the search and writes the counts and the ranking terms. False when
// it failed (the response is then an "error=" line and nothing is open).
bool StartSearch(SearchState& search) {
    // Reserves about 512 bytes of text per wanted result.
    search.response.reserve(static_cast<std::size_t>(search.request.count) * kFirstRecordSize);
    void* handle = nullptr;
    std::uint32_t total = 0;
    std::uint32_t code = IdxCodeOf(
        [&] { return IdxStartSearch(&handle, search.request.query.c_str(), search.request.ranking.c_str(), &total); });
    // Zero matches close the engine's search at once and are reported as no match, so nothing
    // stays open.
    if (code == 0 && total == 0) {
        IdxCodeOf([&] { return IdxEndSearch(handle); });
        code = plat::ERROR_NO_DATA;
    }
    if (code != 0) {
        search.response = ErrorLine(StartCode(code));
        return false;
    }
    search.handle = handle;
    search.total = total;
    // last = min(first + count, total, 200) - 1: first 190, count 20, total 1000 give 199 and
    // "docs=191 200 1000". When first is at or past total, last falls below first and no result is
    // fetched.
    search.last = std::min({static_cast<long long>(search.request.first) + search.request.count, static_cast<long long>(total),
                            static_cast<long long>(kMostResults)}) - 1;
    search.next = search.request.first;
    search.response += "docs=" + std::to_string(search.request.first + 1) + " " + std::to_string(search.last + 1) + " " +
                       std::to_string(total) + "\n";

    // Counts only, or no ranking terms: the response ends after the "docs=" line.
    if (search.request.countsOnly || search.request.ranking.empty()) return true;
    std::vector<IDXHITWORDSSTRUCT> terms(kFirstTermCount);
    std::uint32_t count = 0;
    code = IdxSearchEnumHitWords(handle, terms.data(), terms.size(), &count);
    // Second attempt with the count the engine reported.
    if (code == plat::ERROR_INSUFFICIENT_BUFFER) {
        terms.resize(count);
        code = IdxSearchEnumHitWords(handle, terms.data(), terms.size(), &count);
    }
    // A term failure still returns true: the search stays open, and the error line ending the
    // response makes submitQuery skip the results.
    if (code != 0) {
        search.response += ErrorLine(code == plat::ERROR_INVALID_HANDLE ? IDX_E_BADARG : BRLINK_E_TRANSLATION);
        return true;
    }
    // Bounded by both the reported count and the vector's size.
    for (std::uint32_t i = 0; i < count && i < terms.size(); ++i)
        search.response += std::string("term=") + (terms[i].notUsed ? "n " : "y ") +
                           std::to_string(terms[i].frequency) + " " + LineText(terms[i].text) + "\n";
    return true;
}

// Error lines have no line end, so a response ending in "\n" has an empty last line and is not an
// error.
bool EndsWithError(const std::string& response) {
    const std::size_t line = response.rfind('\n');
    return response.compare(line == std::string::npos ? 0 : line + 1, 6, "error=") == 0;
}

// Ends the engine's search of `search` and forgets it; the engine's result.
std::uint32_t EndSearch(SearchState& search) {
    // Closing without a handle counts as success; the state is reset even when the close fails.
    const std::uint32_t code = search.handle ? IdxCodeOf([&] { return IdxEndSearch(search.handle); }) : 0;
    search = SearchState{};
    return code;
}

// Ends the open search of the calling thread and gives back the section
// level startSearch kept for it. The caller holds the section.
void EndOpenSearch() {
    // Without a handle there is nothing to end and no extra section level to release.
    if (!g_search.handle) return;
    if (const std::uint32_t code = EndSearch(g_search); code != 0 && Bridge().debug)
        WriteLogEntry(__FILE__, __LINE__, "endSearch(): IdxEndSearch returned %u", code);
    // Releases the level startSearch kept; the caller's own level stays held.
    Bridge().searchSection.unlock();
}

}  // namespace

// At shut-down, ends a search left open, under the section like any search call.
void DiscardOpenSearch() {
    std::lock_guard section(Bridge().searchSection);
    EndOpenSearch();
}

extern "C" char* submitQuery(const char* request, int count) {
    // A search left open by startSearch is ended first; the local state below is closed before
    // returning.
    std::lock_guard section(Bridge().searchSection);
    EndOpenSearch();
    SearchState search;
    // A null request is read as an empty one.
    if (const std::uint32_t code = ReadRequest(request ? request : "", count, &search.request))
        return HandOut(ErrorLine(code));
    if (StartSearch(search)) {
        // Results are fetched only when they are wanted and no error line ends the response yet.
        if (!search.request.countsOnly && !EndsWithError(search.response)) AppendResults(search, search.request.count);
        const bool failed = EndsWithError(search.response);
        std::string response = std::move(search.response);
        const std::uint32_t code = EndSearch(search);
        // A close failure adds its own error line only when none is there, so the response ends
        // with at most one.
        if (code != 0 && !failed) response += ErrorLine(EndCode(code));
        return HandOut(response);
    }
    // StartSearch failed: its error line is the whole answer.
    return HandOut(search.response);
}

extern "C" char* startSearch(const char* request, int count) {
    BridgeState& bridge = Bridge();
    // Locked by hand: on success this level stays held after returning and is released by
    // EndOpenSearch, from endSearch, a later search call, a damaged index in getNextResult or
    // shut-down. The mutex is recursive, so this thread can keep calling while others wait.
    bridge.searchSection.lock();  // kept while the search stays open
    // This thread's previous open search, if any, is ended and its kept level released.
    EndOpenSearch();
    std::string response;
    if (const std::uint32_t code = ReadRequest(request ? request : "", count, &g_search.request)) {
        response = ErrorLine(code);
    } else if (StartSearch(g_search)) {
        // Success: g_search keeps the handle and the section level; only the response text is
        // moved out.
        response = std::move(g_search.response);
        g_search.response.clear();
        return HandOut(response);
    } else {
        response = g_search.response;
    }
    // Failure: nothing is open, so the state is reset and the level taken above is released.
    g_search = SearchState{};
    bridge.searchSection.unlock();
    return HandOut(response);
}

extern "C" char* getNextResult(int count) {
    std::lock_guard section(Bridge().searchSection);
    // No open search, a counts-only search or no matches: an empty text, not an error line.
    if (!g_search.handle || g_search.request.countsOnly || g_search.total == 0) return HandOut("");
    // A failure ends this response with its error line; only BRLINK_E_CHANGED also ends the
    // search.
    const std::uint32_t failure = AppendResults(g_search, count);
    std::string response = std::move(g_search.response);
    g_search.response.clear();
    // A damaged index is read no further: the search ends now rather than
    // holding the index mutex until the front end's endSearch.
    if (failure == BRLINK_E_CHANGED) EndOpenSearch();
    return HandOut(response);
}

// Does nothing when no search is open.
extern "C" void endSearch() {
    std::lock_guard section(Bridge().searchSection);
    EndOpenSearch();
}
