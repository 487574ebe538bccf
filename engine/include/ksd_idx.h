// The index engine's exported interface: opening and closing an index,
// feeding it documents, publishing and swapping it, and the cross-process
// index lock. The search functions are declared in ksd_idxquery.h.
//
// All texts are Windows-1252 bytes. Integers are 32 bits; handles are
// untyped pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Index types (first argument of IdxOpen).
inline constexpr std::uint32_t IDX_TYPE_SEARCH = 1;
inline constexpr std::uint32_t IDX_TYPE_INDEX = 2;

// Creation types (second argument of IdxOpen).
inline constexpr std::uint32_t IDX_CREATE_NEW = 0x10;
inline constexpr std::uint32_t IDX_CREATE_ALWAYS = 0x20;
inline constexpr std::uint32_t IDX_OPEN_EXISTING = 0x40;
inline constexpr std::uint32_t IDX_OPEN_SEARCH = 0x41;
inline constexpr std::uint32_t IDX_OPEN_ALWAYS = 0x80;

// Result codes of the engine (the search interface adds 0xE0040201-0xE0040204).
inline constexpr std::uint32_t IDX_E_BADARG = 0xE0040200;
inline constexpr std::uint32_t IDX_E_NOINDEX = 0xE0040205;
inline constexpr std::uint32_t IDX_E_TIME = 0xE0040206;

// The marker a live search object carries as its last field.
inline constexpr std::uint32_t IDX_SEARCH_MARKER = 0xDDDDC0DE;

// The handle IdxOpen(IDX_TYPE_SEARCH, IDX_OPEN_EXISTING) returns: the pointer
// value -1. It opens nothing; IdxClose accepts it.
inline void* IdxPlaceholderHandle() { return reinterpret_cast<void*>(~std::uintptr_t{0}); }

// The settings sub-key (below the product root) holding the two directories.
inline constexpr const char* IDX_REG_SUBKEY = "Idx";
inline constexpr const char* IDX_REG_INDEX_LOCATION = "IndexLocation";
inline constexpr const char* IDX_REG_SEARCH_LOCATION = "SearchLocation";

#pragma pack(push, 1)

// One word handed to the engine; callers pass arrays of them. The engine may
// fold the text in place.
struct IDXWORDITEMSTRUCT {
    std::uint32_t reserved;  // not read by the engine
    std::uint32_t length;    // bytes of the word, at most 99; not read by the engine
    char text[100];          // the word, 0-terminated
};
static_assert(sizeof(IDXWORDITEMSTRUCT) == 108);

// The data stored with every document and returned with every hit: this
// header, then the areas object handle, title, subject, author, location and
// text, packed, in that order. Title to text are 0-terminated within their
// lengths. KsdOpaqueSize gives the size of the whole record.
struct KSDOPAQUEDATA {
    std::uint32_t agentType;       // 0 file document; 1, 2 mail messages
    std::uint32_t titleLength;
    std::uint32_t subjectLength;
    std::uint32_t authorLength;
    std::uint32_t locationLength;
    std::uint32_t textLength;
    std::uint32_t objectHandleLength;
    unsigned char data[];          // object handle, title, subject, author, location, text
};
static_assert(sizeof(KSDOPAQUEDATA) == 28);

#pragma pack(pop)

// The largest opaque record a document can store (its length is kept in 16
// bits in the data files).
inline constexpr std::uint32_t KSD_OPAQUE_MAX = 0xFFFF;

// Size of a whole opaque record: header plus the six areas (64-bit so that
// hostile lengths cannot wrap).
inline std::uint64_t KsdOpaqueSize(const KSDOPAQUEDATA* opaque) {
    return sizeof(KSDOPAQUEDATA) + std::uint64_t{opaque->titleLength} + opaque->subjectLength +
           opaque->authorLength + opaque->locationLength + opaque->textLength + opaque->objectHandleLength;
}

// The areas of a record, in stored order.
inline const unsigned char* KsdOpaqueObjectHandle(const KSDOPAQUEDATA* o) { return o->data; }
inline const char* KsdOpaqueTitle(const KSDOPAQUEDATA* o) {
    return reinterpret_cast<const char*>(o->data + o->objectHandleLength);
}
inline const char* KsdOpaqueSubject(const KSDOPAQUEDATA* o) { return KsdOpaqueTitle(o) + o->titleLength; }
inline const char* KsdOpaqueAuthor(const KSDOPAQUEDATA* o) { return KsdOpaqueSubject(o) + o->subjectLength; }
inline const char* KsdOpaqueLocation(const KSDOPAQUEDATA* o) { return KsdOpaqueAuthor(o) + o->authorLength; }
inline const char* KsdOpaqueText(const KSDOPAQUEDATA* o) { return KsdOpaqueLocation(o) + o->locationLength; }

// String resources of the library (translated by its language module).
inline constexpr std::uint32_t IDX_STRING_DATABASE_CORRUPT = 200;

// Frame.
void* IdxOpen(std::uint32_t type, std::uint32_t creation);
int IdxClose(void* handle);
int IdxIndexExists();
void IdxSetDebug(int on);
int IdxGetDebug();
void* IdxLock();
int IdxUnlock(void* lock);

// Ingestion: 1 on success, 0 on failure. `time` is seconds since 1970
// (0 for now); `opaque` points at a whole record of KsdOpaqueSize bytes.
int IdxDocumentStart(void* handle, std::int32_t time, const KSDOPAQUEDATA* opaque);
int IdxDocumentAddAttribute(void* handle, const char* name, IDXWORDITEMSTRUCT* items, std::uint32_t count);
int IdxDocumentAddWordStream(void* handle, IDXWORDITEMSTRUCT* items, std::uint32_t count);
int IdxDocumentEnd(void* handle);

// Publishing: commit the pending documents; swap the build index in.
int IdxMakeVisible();
int IdxUpdate();

// A string resource of the library in the installation language ("" for an
// unknown id).
std::string IdxLoadString(std::uint32_t id);
