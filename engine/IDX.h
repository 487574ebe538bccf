// The Idx layer's per-process state and the helpers its modules share.
//
// There is one state block per process; its address is the index handle
// that IdxOpen returns and every call checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"

struct wx7_doclist;

struct IdxState {
    std::int32_t location = -1;            // next location in the document list; -1 between documents
    wx7_doclist* doclist = nullptr;        // owned (one reference)
    wx7_doclist* spare = nullptr;          // the last list flushed without force, kept for its memory (one reference)
    std::unique_ptr<wx7_index> index;      // the open dataset
    bool searchable = false;               // `index` was opened as the searchable index
    // The searchable index between searches, with its tables, while its
    // parameter file stays current (see IdxOpen).
    std::unique_ptr<wx7_index> kept;
    std::int32_t version = 0;              // as found at open time
    std::uint32_t pending = 0;             // words added since the last flush
    void* search_lock = nullptr;           // the index mutex held by the active search
    std::uint16_t date = 0;                // of the current document
    std::vector<unsigned char> opaque;     // copy of the current document's record; empty when none
    std::uint32_t last_error = 0;          // 0 or IDX_E_NOINDEX after a failed open
    const void* search = nullptr;          // the live search object (see IdxSetSearchObject)
};

// The state block (the index handle), or null before start-up and after shut-down.
IdxState* IdxGetState();

// The document protocol counter: 0 closed, 1 open between documents, 2 in a document.
int IdxGetSequence();
void IdxSetSequence(int value);

// Closes the searchable index kept between searches, if any.
void IdxForgetSearchIndex();

// The live search object of this process: IdxStartSearch registers it and
// IdxEndSearch clears it (null) after its IdxClose. IdxClose accepts exactly
// this pointer as a search handle, so it never reads through a pointer it
// does not know.
void IdxSetSearchObject(const void* search);

// The settings key holding IndexLocation and SearchLocation.
const char* IdxRegistryKey();

// A directory named in the settings (Windows-1252) as a file-system path.
std::string IdxDirectoryPath(const std::string& setting);

// Flush procedure: commits the pending documents (with `force` always,
// otherwise once 400000 words are pending), propagating first when due.
int IdxMakeStable(bool force);

// Loads the character tables on the first open of the process.
void IdxLoadCharTables();

// Diagnostics in the log convention: IDX_LOG only while the debug flag is 1.
#define IDX_LOG(module, ...)                                               \
    do {                                                                   \
        if (IdxGetDebug() == 1) WriteLogEntry(module, __LINE__, __VA_ARGS__); \
    } while (0)
#define IDX_LOG_ALWAYS(module, ...) WriteLogEntry(module, __LINE__, __VA_ARGS__)

// Pending words that make IdxDocumentEnd flush.
inline constexpr std::uint32_t IDX_FLUSH_WORDS = 400000;
