// Index slots: the postings file and the word-counts file, written by the
// slot writer together with their sample files, and read back by the word
// reader.
//
// Postings file: the slot's words in ascending unsigned byte order, each as
//   variable-length number  1 + bytes shared with the previous word (0 for
//                           the file's first word)
//   the remaining bytes and a 0 byte
//   variable-length number  first location
//   variable-length number  difference to the previous location, per further
//                           location (never 0)
//   a 0 byte                end of the list
// Word-counts file (".2"): the same records with the number of locations in
// place of the first location and no further numbers.
// Posting samples (".1") and count samples (".3"): see subiswf.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "subiswf.h"
#include "wordhash.h"
#include "xstdio.h"

// Sample budgets and costs.
inline constexpr int WX7_SAMPLE_BUDGET = 2000;
inline constexpr int WX7_SAMPLE_BUDGET_TIER0 = 250;  // a merge that writes tier 0
inline constexpr int WX7_COUNT_BUDGET = 2000;
inline constexpr int WX7_SAMPLE_WORD_COST = 30;

// File suffixes of a slot's four files.
inline constexpr const char* WX7_SLOT_SUFFIX[4] = {"", ".1", ".2", ".3"};

struct wx7_slot_writer;

// Opens a writer on a slot's four files (postings, posting samples, counts,
// count samples), made durable as `durability` says. A scratch writer
// (WX7_SCRATCH) writes the postings file alone. Each file is created after
// the open-stream check; failure is wx7_abort code 1 with the path.
wx7_slot_writer* wx7_slot_writer_open(const std::string paths[4], int sample_budget, wx7_durability durability = {});

// Starts the next word (ascending byte order, at most 128 bytes) with its
// first location; later locations follow with wx7_slot_writer_add, ascending.
void wx7_slot_writer_start(wx7_slot_writer* w, std::string_view word, std::uint32_t location);
void wx7_slot_writer_add(wx7_slot_writer* w, std::uint32_t location);
// Adds n ascending locations, each raised by `offset`.
void wx7_slot_writer_add_many(wx7_slot_writer* w, const std::uint32_t* locations, std::size_t n, std::uint32_t offset);

struct wx7_word_reader;

// Passes the current word's list from a reader to the writer: the reader's
// current location (unless it is the last one written) and the following
// ones while they are at most `bound`. 1 when the list goes on (the reader's
// current location is then the first one above the bound, not yet written),
// 0 when it has ended. A merge's way of copying: one location after the
// other, without a call per location.
int wx7_slot_writer_pipe(wx7_slot_writer* w, wx7_word_reader* r, std::uint32_t bound);

// Ends the last word, flushes, makes the files durable and closes them;
// frees the writer. 0, or -1 when a write or flush failed.
int wx7_slot_writer_end(wx7_slot_writer* w);

// Frees a writer without finishing it (error paths).
void wx7_slot_writer_discard(wx7_slot_writer* w);

// A cursor over a postings file or a word-counts file.
struct wx7_word_reader {
    wx7_xstream* stream;   // owned
    bool in_list;          // a word's list is being read
    std::uint32_t length;  // of the current word
    std::uint32_t value;   // current location (the count in a counts file)
    unsigned char word[WX7_MAX_WORD + 1];  // current word, 0-terminated

    std::string_view text() const { return {reinterpret_cast<const char*>(word), length}; }
};

// A reader at the start of the file; takes ownership of the stream.
wx7_word_reader* wx7_word_reader_open(wx7_xstream* stream);

// Opens a reader on a file to walk it from start to end (a sequential
// stream): wx7_abort code 2 with the path when it cannot be opened.
wx7_word_reader* wx7_word_reader_open_path(const std::string& path);

// Closes the stream and frees the reader: 0, or -1 when the stream failed to close.
int wx7_word_reader_close(wx7_word_reader* r);

// Skips what is left of the current list and reads the next record: 1 with
// the word and its first location (count), or 0 at the end of the file.
int wx7_word_reader_next_word(wx7_word_reader* r);

// The next location of the current word: 1, or 0 when its list has ended.
int wx7_word_reader_next(wx7_word_reader* r);

// Reads on through the current word's list to its first location at or
// past `target`: 1 with that location current, or 0 when the list ends
// first (the current location is then its last). *before receives the
// location before the one found, or, when the list ended, its last one.
int wx7_word_reader_skip(wx7_word_reader* r, std::uint32_t target, std::uint32_t* before);

// Appends the current location and every following one of the current
// word's list, which is then read to its end: a whole list without a call
// per location.
void wx7_word_reader_rest(wx7_word_reader* r, std::vector<std::uint32_t>* out);

// Enters the file at a sample entry (of the matching samples file): the
// current word and location become the entry's, and reading continues at
// its offset inside that word's list.
void wx7_word_reader_enter(wx7_word_reader* r, const wx7_sample& sample);

// Malformed content anywhere above is wx7_abort code 0 with the file's path.
