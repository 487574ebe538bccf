// The Idx layer's ingestion and maintenance: the document calls, the flush
// procedure, publishing (IdxMakeVisible) and the index swap (IdxUpdate).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "IDX.h"
#include "doclist.h"
#include "ksd_words.h"
#include "os.h"
#include "platform/crash_point.h"
#include "platform/errors.h"
#include "platform/exceptions.h"
#include "platform/named_mutex.h"
#include "wordhash.h"

namespace {

// The character tables, loaded on the first IdxOpen of the process.
struct CharTables {
    bool loaded = false;
    unsigned char fold[256];  // case folding
    unsigned char word[256];  // class & 7: non-zero for word characters
    int (*to_ascii)(const char* text, char* out, std::uint32_t size) = nullptr;
};

CharTables g_tables;

constexpr std::size_t kAsciiBuffer = 128;

// The text of an opaque area: up to its length, ending at its first 0.
std::string area_text(const char* area, std::uint32_t length) { return std::string(area, strnlen(area, length)); }

// A word the engine adds itself (attribute, date and document markers);
// each counts as pending, even one the list drops for its length.
void add_word(IdxState* s, std::string_view word, std::uint32_t location) {
    wx7_doclist_add(s->doclist, word, location);
    s->pending++;
}

// The forms of a word whose leading run neither folds nor holds a byte of
// 128 or above: the word alone.
constexpr wx7_word_forms kWordAlone{0, 0, {}};

// The word step at a word's first occurrence in the list: the text
// unchanged, its ASCII form, and the case-folded forms of both, all at one
// location, then remembered with the word's entry. `run` is the length of
// the leading run of word characters (at least 1).
void first_word_step(IdxState* s, IDXWORDITEMSTRUCT* item, std::size_t length, std::uint32_t hash,
                     wx7_word_entry* entry, std::uint32_t location) {
    wx7_doclist* list = s->doclist;
    std::size_t run = 0;
    bool folds = false, high = false;
    while (run < length && g_tables.word[static_cast<unsigned char>(item->text[run])]) {
        const auto c = static_cast<unsigned char>(item->text[run]);
        if (g_tables.fold[c] != c) folds = true;
        if (c >= 128) high = true;
        ++run;
    }
    const std::string_view word(item->text, length);
    if (entry)
        wx7_doclist_add_to(list, entry, location);
    else
        entry = wx7_doclist_add_hashed(list, word, hash, location);
    wx7_word_forms forms{0, folds ? static_cast<std::uint32_t>(run) : 0, {}};
    char text[sizeof item->text + 1];
    std::memcpy(text, item->text, length);
    text[length] = 0;
    char ascii[kAsciiBuffer];
    auto add_form = [&](std::string_view form) {
        forms.entries[forms.count++] = wx7_doclist_add_hashed(list, form, wx7_doclist_hash(form), location);
    };
    auto add_ascii = [&] {
        if (high && g_tables.to_ascii(text, ascii, sizeof ascii) == 1) add_form(std::string_view(ascii, strnlen(ascii, sizeof ascii)));
    };
    add_ascii();
    if (folds) {
        for (std::size_t i = 0; i < run; ++i) {
            text[i] = static_cast<char>(g_tables.fold[static_cast<unsigned char>(text[i])]);
            item->text[i] = text[i];
        }
        add_form(std::string_view(text, length));
        add_ascii();
    }
    s->pending += 1 + forms.count;
    if (!entry) return;
    if (forms.count == 0 && forms.fold_run == 0) {
        entry->forms = &kWordAlone;
    } else {
        auto* kept = static_cast<wx7_word_forms*>(wx7_doclist_alloc(list, sizeof forms));
        *kept = forms;
        entry->forms = kept;
    }
}

// The word step over the items of one call, each at its own location from
// `location` on. The table lookups miss the cache more often than not, so
// the items of a group are first hashed with their table slots fetched,
// then their entries are fetched through the slots, all ahead of use.
void add_items(IdxState* s, IDXWORDITEMSTRUCT* items, std::uint32_t count, std::uint32_t location) {
    constexpr std::uint32_t kGroup = 128;  // the most an indexer passes in one call
    constexpr std::uint32_t kAhead = 4;    // location arrays fetched this many items ahead
    wx7_doclist* list = s->doclist;
    std::size_t lengths[kGroup];
    std::uint32_t hashes[kGroup];
    const wx7_word_entry* ahead[kGroup];  // the entry each item's slot names (a guess: fetching only)
    for (std::uint32_t start = 0; start < count; start += kGroup) {
        const std::uint32_t n = std::min(kGroup, count - start);
        IDXWORDITEMSTRUCT* group = items + start;
        for (std::uint32_t i = 0; i < n; ++i) {
            hashes[i] = wx7_doclist_text_hash(group[i].text, sizeof group[i].text, &lengths[i]);
            wx7_doclist_prefetch_slot(list, hashes[i]);
        }
        for (std::uint32_t i = 0; i < n; ++i) ahead[i] = wx7_doclist_prefetch_entry(list, hashes[i]);
        for (std::uint32_t i = 0; i < n; ++i, ++location) {
            if (i + kAhead < n && ahead[i + kAhead]) wx7_doclist_prefetch_tail(ahead[i + kAhead]);
            IDXWORDITEMSTRUCT* item = &group[i];
            const std::size_t length = lengths[i];
            // A text that does not begin with a word character adds nothing.
            if (length == 0 || !g_tables.word[static_cast<unsigned char>(item->text[0])]) continue;
            // The item's text has room for eight bytes whatever the word's length.
            wx7_word_entry* entry = wx7_doclist_find(list, std::string_view(item->text, length), hashes[i], true);
            if (!entry || !entry->forms) {
                first_word_step(s, item, length, hashes[i], entry, location);
                continue;
            }
            const wx7_word_forms* forms = entry->forms;
            wx7_doclist_add_to(list, entry, location);
            for (std::uint32_t k = 0; k < forms->count; ++k)
                if (forms->entries[k]) wx7_doclist_add_to(list, forms->entries[k], location);
            s->pending += 1 + forms->count;
            for (std::uint32_t k = 0; k < forms->fold_run; ++k)
                item->text[k] = static_cast<char>(g_tables.fold[static_cast<unsigned char>(item->text[k])]);
        }
    }
}

// The date word of level i: " D" and the date shifted right by i, "_" and
// i, both in lower-case hexadecimal (" D%x_%x").
std::string_view date_word(char (&out)[24], unsigned date, unsigned level) {
    static const char digits[] = "0123456789abcdef";
    std::size_t n = 0;
    out[n++] = ' ';
    out[n++] = 'D';
    const unsigned value = date >> level;
    int shift = 12;
    while (shift > 0 && (value >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out[n++] = digits[(value >> shift) & 15];
    out[n++] = '_';
    out[n++] = digits[level];
    return {out, n};
}

// Days since 1 January 1970 of the local calendar date of a time.
bool date_of_time(std::time_t time, std::uint16_t* date) {
    if (time == 0) {
        *date = 0;
        return true;
    }
    std::tm local{};
    if (!localtime_r(&time, &local)) return false;
    // Days from the civil date (proleptic Gregorian).
    long long y = local.tm_year + 1900LL;
    const unsigned m = static_cast<unsigned>(local.tm_mon + 1);
    const unsigned d = static_cast<unsigned>(local.tm_mday);
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + static_cast<long long>(doe) - 719468;
    if (days < 0 || days > 0xFFFF) return false;
    *date = static_cast<std::uint16_t>(days);
    return true;
}

// The record stored for a document that came without its data.
std::vector<unsigned char> placeholder_record() {
    static const char handle[] = "c:\\ksd_error.txt";
    static const char title[] = "error!";
    static const char location[] = "error!";
    static const char text[] = "Please contact Orvane Support and give them a copy of the KSD_TAMBER.LOG file.";
    KSDOPAQUEDATA header{};
    header.agentType = 0;
    header.objectHandleLength = sizeof handle - 1;
    header.titleLength = sizeof title;
    header.subjectLength = 1;
    header.authorLength = 1;
    header.locationLength = sizeof location;
    header.textLength = sizeof text;
    std::vector<unsigned char> record(reinterpret_cast<const unsigned char*>(&header),
                                      reinterpret_cast<const unsigned char*>(&header) + sizeof header);
    auto append = [&](const char* bytes, std::size_t n) { record.insert(record.end(), bytes, bytes + n); };
    append(handle, sizeof handle - 1);
    append(title, sizeof title);
    append("", 1);
    append("", 1);
    append(location, sizeof location);
    append(text, sizeof text);
    return record;
}

// Whether the handle is this process's index handle.
IdxState* checked_state(void* handle) {
    IdxState* state = IdxGetState();
    return state && handle == state ? state : nullptr;
}

// Room for `count` more locations and the closing words of a document.
bool locations_left(const IdxState* s, std::uint64_t count) {
    return std::uint64_t(static_cast<std::uint32_t>(s->location)) + count + 2 < 0x7FFFFFFFu;
}

}  // namespace

void IdxLoadCharTables() {
    if (g_tables.loaded) return;
    CTYPE8_VECTORS vectors{};
    if (!GetCtype8Pointers(&vectors) || !vectors.ToLower || !vectors.Ctype || !vectors.StringToAscii) {
        IDX_LOG_ALWAYS("IDXINDEX", "KSD_IDX: ERROR - Unable to get ctype pointers!\r\n");
        std::exit(3);
    }
    for (int c = 0; c < 256; ++c) {
        g_tables.fold[c] = vectors.ToLower[c];
        g_tables.word[c] = vectors.Ctype[c] & 7;
    }
    g_tables.to_ascii = vectors.StringToAscii;
    g_tables.loaded = true;
}

int IdxDocumentStart(void* handle, std::int32_t time, const KSDOPAQUEDATA* opaque) {
    if (IdxGetSequence() != 1) {
        IDX_LOG_ALWAYS("IDXINDEX", "ERROR: DocumentStart called out of sequence (state=%d). Resetting.", IdxGetSequence());
        IdxSetSequence(1);
    }
    IdxState* s = checked_state(handle);
    if (!s || !s->index) {
        IDX_LOG("IDXINDEX", "IdxDocumentStart: Check parameters - you have given an incorrect handle.");
        return 0;
    }
    if (opaque) {
        const std::uint64_t size = KsdOpaqueSize(opaque);
        if (size > KSD_OPAQUE_MAX) {
            IDX_LOG_ALWAYS("IDXINDEX", "IdxDocumentStart: Check parameters - the document data of %llu bytes is over %u bytes.",
                           static_cast<unsigned long long>(size), KSD_OPAQUE_MAX);
            return 0;
        }
        if (IdxGetDebug() == 1) {
            const std::string location = area_text(KsdOpaqueLocation(opaque), opaque->locationLength);
            if (opaque->agentType == 0)
                IDX_LOG("IDXINDEX", "\r\n  Indexing document %s.\r\n", location.c_str());
            else if (opaque->agentType == 1 || opaque->agentType == 2)
                IDX_LOG("IDXINDEX", "\r\n  Indexing email %s.\r\n   Subject: %s\r\n   Author: %s\r\n", location.c_str(),
                        area_text(KsdOpaqueSubject(opaque), opaque->subjectLength).c_str(),
                        area_text(KsdOpaqueAuthor(opaque), opaque->authorLength).c_str());
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(opaque);
        s->opaque.assign(bytes, bytes + size);
    } else {
        s->opaque.clear();
    }
    if (!s->doclist) s->doclist = wx7_doclist_renew(std::exchange(s->spare, nullptr), s->index.get());
    if (s->location != -1) {
        IDX_LOG("IDXINDEX", "IdxDocumentStart: Caller logical error. IdxDocumentStart was called before IdxDocumentEnd.\r\n");
        s->opaque.clear();
        return 0;
    }
    s->location = static_cast<std::int32_t>(wx7_doclist_begin(s->doclist));
    const std::time_t when = time != 0 ? time : std::time(nullptr);
    if (!date_of_time(when, &s->date) && opaque && IdxGetDebug() == 1) {
        const std::string location = area_text(KsdOpaqueLocation(opaque), opaque->locationLength);
        if (opaque->agentType == 0)
            IDX_LOG("IDXINDEX", "Time conversion problem with document\r\n\t%s.", location.c_str());
        else if (opaque->agentType == 1 || opaque->agentType == 2)
            IDX_LOG("IDXINDEX",
                    "Time conversion problem with the following e-mail message.\r\n\r\nMessage store: %s.\r\nSubject: "
                    "%s\r\nAuthor: %s\r\nText: %s",
                    location.c_str(), area_text(KsdOpaqueSubject(opaque), opaque->subjectLength).c_str(),
                    area_text(KsdOpaqueAuthor(opaque), opaque->authorLength).c_str(),
                    area_text(KsdOpaqueText(opaque), opaque->textLength).c_str());
    }
    IdxSetSequence(IdxGetSequence() + 1);
    return 1;
}

// The state for a call that adds words to the open document, or null after
// logging why not (`call` names the export, `required` what its parameters
// must give; `named`: the attribute call has its name).
static IdxState* document_for_words(void* handle, const char* call, const char* required, bool named,
                                    const IDXWORDITEMSTRUCT* items, std::uint32_t count) {
    IdxState* s = checked_state(handle);
    if (!s) {
        IDX_LOG("IDXINDEX", "%s: Check parameters - you have given an incorrect handle.", call);
        return nullptr;
    }
    if (s->location == -1 || !s->doclist) {
        IDX_LOG("IDXINDEX", "%s: Logical error - a %s must be preceeded by a IdxDocumentStart", call, call);
        return nullptr;
    }
    if (!named || (count > 0 && !items) || !locations_left(s, count)) {
        IDX_LOG("IDXINDEX", "%s: Check parameters - %s are required.", call, required);
        return nullptr;
    }
    return s;
}

int IdxDocumentAddAttribute(void* handle, const char* name, IDXWORDITEMSTRUCT* items, std::uint32_t count) {
    IdxState* s = document_for_words(handle, "IdxDocumentAddAttribute", "an attribute name and its words",
                                     name != nullptr, items, count);
    if (!s) return 0;
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(g_tables.fold[static_cast<unsigned char>(c)]);
    add_word(s, " [" + folded, static_cast<std::uint32_t>(s->location++));
    add_items(s, items, count, static_cast<std::uint32_t>(s->location));
    s->location += static_cast<std::int32_t>(count);
    add_word(s, " ]" + folded, static_cast<std::uint32_t>(s->location++));
    return 1;
}

int IdxDocumentAddWordStream(void* handle, IDXWORDITEMSTRUCT* items, std::uint32_t count) {
    IdxState* s = document_for_words(handle, "IdxDocumentAddWordStream", "the words", true, items, count);
    if (!s) return 0;
    add_items(s, items, count, static_cast<std::uint32_t>(s->location));
    s->location += static_cast<std::int32_t>(count);
    return 1;
}

int IdxDocumentEnd(void* handle) {
    if (IdxGetSequence() != 2)
        IDX_LOG_ALWAYS("IDXINDEX", "ERROR: DocumentEnd called out of sequence (state=%d).", IdxGetSequence());
    IdxSetSequence(IdxGetSequence() - 1);
    IdxState* state = IdxGetState();
    IdxState* s = checked_state(handle);
    if (!s) {
        IDX_LOG("IDXINDEX", "IdxDocumentEnd: Check parameters - you have given an incorrect handle.");
        if (state) state->opaque.clear();
        IDX_LOG_ALWAYS("IDXINDEX", "ERROR: Incorrect index handle.");
        return 0;
    }
    if (s->location == -1 || !s->doclist) {
        IDX_LOG("IDXINDEX", "IdxDocumentEnd: Logical error - a IdxDocumentEnd must be preceeded with a IdxDocumentStart");
        s->opaque.clear();
        IDX_LOG_ALWAYS("IDXINDEX", "ERROR: Handle to doclist invalid.  (doc=%x,loc=%x)",
                       static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(s->doclist)),
                       static_cast<unsigned>(s->location));
        return 0;
    }
    const auto location = static_cast<std::uint32_t>(s->location);
    for (unsigned level = 0; level < 16; ++level) {
        char word[24];
        add_word(s, date_word(word, s->date, level), location);
    }
    if (s->opaque.empty()) {
        IDX_LOG_ALWAYS("IDXINDEX", "ERROR: No opaque data stored with document.");
        s->opaque = placeholder_record();
    }
    wx7_doclist_end(s->doclist, s->date, s->opaque.data(), static_cast<std::uint32_t>(s->opaque.size()));
    s->location = -1;
    s->opaque.clear();
    return IdxMakeStable(false);
}

int IdxMakeStable(bool force) {
    IdxState* s = IdxGetState();
    if (!s || !s->index) return 0;
    if (!force && s->pending < IDX_FLUSH_WORDS) return 1;
    const int mode = wx7_index_mode(s->index.get(), WX7_MODE_QUERY);
    if (mode == WX7_MODE_SEARCH) return 1;
    if (mode != WX7_MODE_INCREMENTAL) {
        IDX_LOG("IDXINDEX", "IdxMakeStable: Internal error wasn't able to compact the database.");
        return 0;
    }
    if (wx7_index_needs_propagate(s->index.get())) {
        int more;
        do {
            std::int32_t version = 0;
            more = wx7_index_propagate(s->index.get(), &version);
            if (more < 0 || wx7_index_reload(s->index.get()) != 0) {
                IDX_LOG("IDXINDEX", "IdxMakeStable: Internal error wasn't able to compact the database.");
                return 0;
            }
        } while (more == 1);
    }
    if (s->doclist) {
        if (wx7_index_add_doclist(s->index.get(), s->doclist) != 0) {
            IDX_LOG("IDXINDEX", "IdxAddData: Internal error couldn't add the document list.");
            return 0;
        }
        // Unless the index closes, the list's memory serves the next one
        // once the commit has written it.
        wx7_doclist_release(s->spare);
        s->spare = s->doclist;
        s->doclist = nullptr;
    }
    if (force) wx7_doclist_release(std::exchange(s->spare, nullptr));
    s->pending = 0;
    return IdxMakeVisible();
}

int IdxMakeVisible() {
    IdxState* s = IdxGetState();
    if (!s || !s->index) return 0;
    std::int32_t version = 0;
    if (wx7_index_commit(s->index.get(), &version, false) != 0) {
        IDX_LOG("IDXINDEX", "IdxMakeVisible: Internal error couldn't make the pending set stable.");
        return 0;
    }
    if (wx7_index_reload(s->index.get()) != 0) {
        IDX_LOG("IDXINDEX", "IdxMakeVisible: Internal error couldn't make the pending set visible.");
        return 0;
    }
    return 1;
}

int IdxUpdate() {
    IdxState* s = IdxGetState();
    if (!s) return 0;
    if (s->doclist && s->location != -1) {
        IDX_LOG("IDXINDEX", "IdxUpdate: Logical error - a IdxUpdate must be preceeded with a IdxClose");
        return 0;
    }
    auto error_text = [](std::uint32_t code) {
        std::string text;
        GetSystemErrorString(static_cast<int>(code), &text);
        return text;
    };
    std::uint32_t error = 0;
    std::unique_ptr<plat::NamedMutex> mutex = plat::NamedMutex::open("Idx Private Mutex", &error);
    if (!mutex) {
        IDX_LOG("IDXINDEX", "Updating the index failed. The mutex should exist, but it doesn't!");
        return 0;
    }
    if (mutex->lock(plat::INFINITE) == plat::NamedMutex::Wait::failed) {
        const std::uint32_t code = plat::get_last_error();
        IDX_LOG("IDXINDEX", "IdxUpdate() - Error occured waiting for the mutex.\r\n%s\r\nWaitForSingleObject rc = %ld",
                error_text(code).c_str(), static_cast<long>(code));
        return 0;
    }
    const char* key = IdxRegistryKey();
    std::string built, searched;
    bool swapped = false;
    if (!GetRegValue(key, IDX_REG_INDEX_LOCATION, built)) {
        IDX_LOG("IDXINDEX", "Updating the index failed because the location of the existing Personal Orvane Index "
                            "could not be determined.");
    } else if (!GetRegValue(key, IDX_REG_SEARCH_LOCATION, searched)) {
        IDX_LOG("IDXINDEX", "Updating the index failed because the location of the new Personal Orvane Index could "
                            "not be determined.");
    } else if (!ExchangeRegValues(key, IDX_REG_INDEX_LOCATION, IDX_REG_SEARCH_LOCATION)) {
        // One write exchanges both values: a process ending at any moment
        // leaves them either as they were or swapped, never naming one
        // directory twice.
        IDX_LOG("IDXINDEX", "An error occurred when attempting to make the lastest Personal Orvane Index available. "
                            "The latest index will not be used.");
    } else {
        swapped = true;
    }
    if (swapped) {
        plat::crash_point("index-swapped");
        // The old search directory becomes the next build directory. When both
        // values name one directory it holds the new index: keep it.
        const std::string old_dir = IdxDirectoryPath(searched);
        std::error_code ec;
        const bool same = !searched.empty() && std::filesystem::equivalent(IdxDirectoryPath(built), old_dir, ec);
        std::int32_t version = 0;
        std::unique_ptr<wx7_index> old = same ? nullptr : wx7_index_open(old_dir, false, &version);
        if (old && version > 0) {
            wx7_os_delete(wx7_index_dataset_path(old_dir) + WX7_DATASET_OLD);
            wx7_index_destroy(std::move(old));
        }
        s->index.reset();
    }
    if (!mutex->unlock()) {
        IDX_LOG("IDXINDEX", "KSD_IDX: IdxUpdate() - A system error occured releasing the mutex.\r\n%s\r\nReleaseMutex rc = %ld",
                error_text(plat::ERROR_NOT_OWNER).c_str(), static_cast<long>(plat::ERROR_NOT_OWNER));
    }
    return swapped ? 1 : 0;
}
