// convkit: the document-conversion kit. It identifies a document by its
// content, read through a redirected-input object (RIO_HEADER of ksd_agent.h),
// and hands out its text as Windows-1252 in pieces that fit the caller's
// buffer.
//
// Call order, as the conversion worker uses it:
//   DAInit                                           once per process
//   DAOpenDocument(&doc, DA_SPEC_REDIRECT, io, 0)    reads and identifies
//   DASetOption(doc, DA_OPTION_FALLBACK_FORMAT, &format, 2)
//   TAOpenText(doc, &text)                           converts
//   TAReadFirst / TAReadNext(text, buffer, size, &count) until TA_LAST_PIECE
//   TACloseText(text); DACloseDocument(doc)          closes the input object
//   DADeInit                                         once at exit
//
// Every call returns DA_OK (0) or one of the DA_ERR_* codes below; the reads
// return DA_OK while more text follows and TA_LAST_PIECE (0x1F) with the last
// piece. Calls are serialised by the kit; a handle is a small number, never
// a pointer, so a stale or forged handle is refused with DA_ERR_BAD_HANDLE.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ksd_agent.h"

// Document and text handles: pointer-sized, all bits set = invalid.
using DAHANDLE = std::intptr_t;
using TAHANDLE = std::intptr_t;
inline constexpr std::intptr_t DA_INVALID_HANDLE = -1;

// Results.
enum : std::int32_t {
    DA_OK = 0,
    TA_LAST_PIECE = 0x1F,              // the piece delivered is the last one
    DA_ERR_NOT_INITIALISED = 0x100,    // DAInit was not called (or DADeInit was)
    DA_ERR_BAD_HANDLE = 0x101,         // not a live document or text handle
    DA_ERR_BAD_ARGUMENT = 0x102,       // missing pointer, unknown input type or flags
    DA_ERR_BAD_OPTION = 0x103,         // unknown option, wrong size or unsupported value
    DA_ERR_READ = 0x104,               // the input object failed to deliver its bytes
    DA_ERR_UNKNOWN_FORMAT = 0x105,     // format not identified and no fallback format set
    DA_ERR_DAMAGED = 0x106,            // the document is malformed or truncated
    DA_ERR_TOO_LARGE = 0x107,          // beyond a limit below where no partial text makes sense
    DA_ERR_PROTECTED = 0x108,          // encrypted or password-protected
    DA_ERR_NO_MEMORY = 0x109,
};

// DAOpenDocument input types.
inline constexpr std::uint32_t DA_SPEC_REDIRECT = 13;  // spec is the address of a RIO_HEADER-led record

// DASetOption options and values.
inline constexpr std::uint32_t DA_OPTION_FALLBACK_FORMAT = 2;  // value: 16-bit format id, size 2
inline constexpr std::uint16_t DA_FORMAT_NONE = 0;             // unidentified documents are refused
inline constexpr std::uint16_t DA_FORMAT_STRINGS = 0x0FA5;     // unidentified documents: printable runs

// Limits that bound the work and memory a single document can cost.
inline constexpr std::size_t DA_MAX_INPUT = 64u << 20;          // bytes read from the input object
inline constexpr std::size_t DA_MAX_TEXT = 32u << 20;           // Windows-1252 bytes of text per document
inline constexpr std::size_t DA_MAX_ZIP_ENTRY = 128u << 20;     // uncompressed bytes of one archive entry
inline constexpr std::size_t DA_MAX_ZIP_TOTAL = 256u << 20;     // uncompressed bytes of all entries read
inline constexpr std::uint64_t DA_MAX_ZIP_RATIO = 200;          // uncompressed : compressed, per entry
inline constexpr std::size_t DA_MAX_ZIP_PARTS = 10000;          // slides, sheets or other parts read
inline constexpr int DA_MAX_PDF_PAGES = 20000;                  // pages of a PDF converted
inline constexpr int DA_MAX_NESTING = 256;                      // nested RTF groups, MIME parts
inline constexpr std::size_t DA_MIN_STRING_RUN = 4;             // shortest printable run of the fallback

// Initialises the kit: DA_OK. Calls nest; each DAInit needs a DADeInit.
std::int32_t DAInit();

// Releases the kit after the last DADeInit. Documents and texts still open
// are freed without calling their input object's close procedure (the agent
// behind it may be gone by then).
std::int32_t DADeInit();

// Opens a document on `spec`, which for DA_SPEC_REDIRECT is the address of a
// record that begins with a RIO_HEADER; the kit calls its procedures with
// that address. `flags` must be 0. Reads the object (at most DA_MAX_INPUT
// bytes) and identifies its format. An object that answers the header's
// getInfo request RIO_INFO_UNTYPED_NAME with a non-zero value (its name
// gives no type) gets no fallback format, whatever DASetOption sets. On
// success the document owns the object and DACloseDocument closes it; on
// failure the object is left to the caller.
std::int32_t DAOpenDocument(DAHANDLE* document, std::uint32_t specType, void* spec, std::uint32_t flags);

// Sets an option of an open document. DA_OPTION_FALLBACK_FORMAT takes a
// 16-bit DA_FORMAT_* value (size 2); without it, or with DA_FORMAT_NONE, a
// document of unidentified format fails TAOpenText with DA_ERR_UNKNOWN_FORMAT.
std::int32_t DASetOption(DAHANDLE document, std::uint32_t option, const void* value, std::uint32_t size);

// Converts the document and opens its text. The text lives until
// TACloseText or the close of its document.
std::int32_t TAOpenText(DAHANDLE document, TAHANDLE* text);

// Copies the first piece of the text (at most `size` bytes) to `buffer` and
// stores its length in `count`. DA_OK: more text follows; TA_LAST_PIECE: the
// text ends with this piece (an empty text answers TA_LAST_PIECE with 0).
// Line ends are CR LF; characters without a Windows-1252 form are blanks.
std::int32_t TAReadFirst(TAHANDLE text, unsigned char* buffer, std::uint32_t size, std::uint32_t* count);

// The next piece after the previous read, same results; after the last
// piece every call answers TA_LAST_PIECE with 0 bytes.
std::int32_t TAReadNext(TAHANDLE text, unsigned char* buffer, std::uint32_t size, std::uint32_t* count);

std::int32_t TACloseText(TAHANDLE text);

// Closes the document, its texts, and its input object through the header's
// close procedure; returns DA_OK (the close procedure's result is not the
// kit's).
std::int32_t DACloseDocument(DAHANDLE document);
