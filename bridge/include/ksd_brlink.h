// The browser bridge: a front end that runs in a web browser searches the
// index and opens what it finds through these calls. Everything crosses as
// Windows-1252 text: a request in the form of a URL query goes in, lines of
// "key=value" come back.
//
// Every returned text is newly allocated and 0-terminated; release it with
// brlinkFree. Call brlinkInit once before anything else and brlinkDeInit
// last. Searches are serialised: an open search (startSearch until
// endSearch) makes other threads' search calls wait.
#pragma once

#include <cstdint>
#include <memory>

// Result codes written after "error=" (in signed decimal).
inline constexpr std::uint32_t BRLINK_E_TRANSLATION = 0xE0040213u;  // any other engine or translation failure
inline constexpr std::uint32_t BRLINK_E_DATE0 = 0xE0040214u;        // "&d0=" is not a date
inline constexpr std::uint32_t BRLINK_E_DATE1 = 0xE0040215u;        // "&d1=" is not a date
inline constexpr std::uint32_t BRLINK_E_RUNNER = 0xE0040216u;       // the object runner cannot be started
inline constexpr std::uint32_t BRLINK_E_MEMORY = 0xE0040217u;       // the engine ran out of memory
inline constexpr std::uint32_t BRLINK_E_NOMATCH = 0xE0040218u;      // the search matched nothing
inline constexpr std::uint32_t BRLINK_E_NOINDEX = 0xE0040219u;      // the searchable index cannot be opened
inline constexpr std::uint32_t BRLINK_E_CHANGED = 0xE004021Au;      // the index changed while results were fetched

extern "C" {

void brlinkInit();
void brlinkDeInit();
void brlinkFree(char* text);

// The request: an optional "?", then parameters introduced by "&what=",
// "&stq=", "&q=", "&r=", "&d0=", "&d1=", "&fmt=", "&lang=", "&debug=",
// "&dp="; a request beginning "pg=q" is a simple one. `count` results are
// wanted (below 0 or above 200: 200).
//
// Response: "docs=<first> <last> <total>", a "term=y|n <frequency> <text>"
// line per ranking term, then per result "title=", "text=", "author=",
// "subject=", "location=", "rank=", "date=", "objectidlen=", "objectid="
// and an empty line; or "error=<code>" without a line end. A value is one
// line: control characters of stored texts (0x00-0x1F, 0x7F) are written as
// blanks. A damaged index answers "error=" 0xE004021A.
char* submitQuery(const char* request, int count);

// As submitQuery without the results; the search stays open (unless the
// answer is an error) for getNextResult until endSearch.
char* startSearch(const char* request, int count);
char* getNextResult(int count);
void endSearch();

// One "name=" and one "id=" line per enabled agent.
char* getAgentNames();

// Mode 0 opens the object through the object runner; mode 1 shows it in a
// quick viewer. "error=<code>".
char* runApp(int mode, const char* objectString);

// Brings the indexer to the front, or starts it.
void showIndexer();

// The Debug Logging dialog (needs a display; without one a message box says
// that it cannot be shown).
void brlinkDebugLogDlg();

}  // extern "C"

// A returned text that goes back to brlinkFree when it goes.
struct BrlinkFree {
    void operator()(char* text) const { brlinkFree(text); }
};
using BrlinkText = std::unique_ptr<char, BrlinkFree>;
