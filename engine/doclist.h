// The document list: documents collected in memory until the next flush.
//
// Every word has an entry with a circular list of its postings, sorted by
// location without duplicates (the entry points at the last posting, whose
// successor is the first). Entries and postings come from an arena of large
// blocks freed at once; document records are kept in order of ending.
// Locations inside a list start at 1; the flush adds the index's offset.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct wx7_index;

struct wx7_posting {
    wx7_posting* next;
    std::uint32_t location;
};

struct wx7_word_entry {
    wx7_word_entry* next;  // chain
    wx7_posting* last;     // last posting of the circular list
    std::uint32_t hash5;
    std::uint32_t length;
    char word[];           // the word and a 0 byte
};

struct wx7_docrec {
    wx7_docrec* next;
    std::uint32_t first;   // first location
    std::uint32_t end;     // one past the location of " - ENDDOC - "
    std::uint32_t length;  // of the opaque data
    std::uint16_t date;
    unsigned char opaque[];
};

struct wx7_arena_block;

struct wx7_doclist {
    wx7_index* owner;
    wx7_docrec* records_first;
    wx7_docrec* records_last;
    wx7_word_entry** table;
    std::uint32_t table_size;
    int references;
    std::uint32_t document_start;  // first location of the current document
    std::uint32_t last_location;   // highest location seen; 1 in a new list
    wx7_arena_block* arena;
    char* arena_next;
    char* arena_end;
    std::uint32_t words;           // entries in the table
};

inline constexpr std::uint32_t WX7_DOCLIST_CHAINS = 32768;

wx7_doclist* wx7_doclist_new(wx7_index* owner);

// Takes one more reference.
void wx7_doclist_retain(wx7_doclist* list);

// Drops a reference; the last one frees the arena, the records and the list.
void wx7_doclist_release(wx7_doclist* list);

// Opens a document: its first location (the list's last location).
std::uint32_t wx7_doclist_begin(wx7_doclist* list);

// Adds a word at a location. A new word longer than 128 bytes is dropped.
void wx7_doclist_add(wx7_doclist* list, std::string_view word, std::uint32_t location);

// Ends the current document: large-document markers, " - ENDDOC - ", and
// its record with the date and a copy of the opaque bytes.
void wx7_doclist_end(wx7_doclist* list, std::uint16_t date, const unsigned char* opaque, std::uint32_t length);

// Every word entry, in no particular order.
std::vector<const wx7_word_entry*> wx7_doclist_entries(const wx7_doclist* list);

inline std::string_view wx7_entry_word(const wx7_word_entry* e) { return {e->word, e->length}; }
