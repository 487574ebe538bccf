// The document list: documents collected in memory until the next flush.
//
// Every word has an entry with the array of its locations, sorted without
// duplicates; appending a higher location (the normal case) is one store,
// and the flush reads each word's locations in one sweep. The entries are
// found through an open-addressing table whose slots carry 16 bits of the
// word's hash beside the entry's address, so a probe rarely touches an entry
// that is not the word's. Entries and location arrays come from an arena of
// large blocks freed at once; document records are kept in order of ending.
// Locations inside a list start at 1; the flush adds the index's offset.
//
// A text word is indexed under up to four forms (the word step of the Idx
// layer). Its entry remembers the entries of its other forms once the first
// occurrence in the list has worked them out, so that every later
// occurrence adds its location to them directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "wordhash.h"

struct wx7_index;

inline constexpr std::uint32_t WX7_INLINE_LOCATIONS = 3;

struct wx7_word_entry;

// The other forms of a text word: its ASCII form, its case-folded form and
// that form's ASCII form, those that apply, in that order.
struct wx7_word_forms {
    std::uint32_t count;         // forms besides the word itself
    std::uint32_t fold_run;      // bytes at the word's start that case folding rewrites; 0 when it changes none
    wx7_word_entry* entries[3];  // null for a form the list dropped
};

struct wx7_word_entry {
    std::uint32_t* locations;  // ascending, unique: `first` until it outgrows it
    std::uint32_t count;
    std::uint32_t capacity;
    std::uint32_t hash5;       // the 5-character hash: picks the word's bucket
    std::uint32_t hash;        // the table's hash: picks the slot
    std::uint32_t length;
    std::uint32_t last;        // the highest location, kept here to spare a visit to the array
    std::uint32_t first[WX7_INLINE_LOCATIONS];  // most words occur a few times
    const wx7_word_forms* forms;  // null until the word's forms are known
    char word[];               // the word and a 0 byte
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
    std::uint64_t* table;          // slots: entry address << 16 | hash bits 16-31; 0 = empty
    std::uint32_t table_size;      // a power of two; doubles when half full
    int references;
    std::uint32_t document_start;  // first location of the current document
    std::uint32_t last_location;   // highest location seen; 1 in a new list
    wx7_arena_block* arena;        // blocks in use, the newest first
    wx7_arena_block* arena_spare;  // blocks of an earlier list, waiting for reuse
    char* arena_next;
    char* arena_end;
    std::uint32_t words;           // entries
    wx7_word_entry** order;        // the entries in order of creation
    std::uint32_t order_capacity;
};

// The table's hash of a word. The index's own hashes (wordhash.h) take a
// step per byte; this one takes the word eight bytes at a time (the last
// ones padded with zeros, which no word holds).
inline std::uint64_t wx7_doclist_mix(std::uint64_t h, std::uint64_t chunk) {
    return (h ^ chunk) * 0x9E3779B97F4A7C15ull;
}
inline std::uint32_t wx7_doclist_finish(std::uint64_t h, std::size_t length) {
    h = wx7_doclist_mix(h, length);
    return static_cast<std::uint32_t>(h >> 32 ^ h);
}

inline std::uint32_t wx7_doclist_hash(std::string_view word) {
    std::uint64_t h = 0;
    std::size_t i = 0;
    for (; i + 8 <= word.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, word.data() + i, 8);
        h = wx7_doclist_mix(h, chunk);
    }
    if (i < word.size()) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, word.data() + i, word.size() - i);
        h = wx7_doclist_mix(h, chunk);
    }
    return wx7_doclist_finish(h, word.size());
}

// The same for a text in a buffer of `size` bytes, ending at its first 0
// byte or at the buffer's end; its length goes to *length. The 0 byte is
// found eight bytes at a time while a whole eight fit in the buffer.
inline std::uint32_t wx7_doclist_text_hash(const char* text, std::size_t size, std::size_t* length) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    std::uint64_t h = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, text + i, 8);
        if (const std::uint64_t zero = (chunk - kOnes) & ~chunk & kHighs) {
            const auto bytes = static_cast<unsigned>(__builtin_ctzll(zero)) / 8;
            if (bytes) h = wx7_doclist_mix(h, chunk & (~0ull >> (64 - 8 * bytes)));
            *length = i + bytes;
            return wx7_doclist_finish(h, i + bytes);
        }
        h = wx7_doclist_mix(h, chunk);
    }
    std::size_t n = 0;
    while (i + n < size && text[i + n]) ++n;
    if (n) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, text + i, n);
        h = wx7_doclist_mix(h, chunk);
    }
    *length = i + n;
    return wx7_doclist_finish(h, i + n);
}

// Slots of a new list's table: room for the words of a flush without growing.
inline constexpr std::uint32_t WX7_DOCLIST_SLOTS = 1u << 18;

wx7_doclist* wx7_doclist_new(wx7_index* owner);

// A new, empty list that takes over the memory of `old` (a list the caller
// holds a reference to, or null) when no one else holds it any more, so
// that one flush's memory serves the next; otherwise the caller's
// reference is dropped and a list is made afresh.
wx7_doclist* wx7_doclist_renew(wx7_doclist* old, wx7_index* owner);

// Takes one more reference.
void wx7_doclist_retain(wx7_doclist* list);

// Drops a reference; the last one frees the arena, the records and the list.
void wx7_doclist_release(wx7_doclist* list);

// Opens a document: its first location (the list's last location).
std::uint32_t wx7_doclist_begin(wx7_doclist* list);

// Adds a word at a location. A new word longer than 128 bytes is dropped.
void wx7_doclist_add(wx7_doclist* list, std::string_view word, std::uint32_t location);

// The same for a word of a known table hash; returns its entry, or null
// when the word was dropped.
wx7_word_entry* wx7_doclist_add_hashed(wx7_doclist* list, std::string_view word, std::uint32_t hash,
                                       std::uint32_t location);

// Adds a location to a word's entry. The usual case, a location above the
// entry's last with room in its array, is inline.
void wx7_doclist_add_to_slow(wx7_doclist* list, wx7_word_entry* entry, std::uint32_t location);
inline void wx7_doclist_add_to(wx7_doclist* list, wx7_word_entry* entry, std::uint32_t location) {
    if (location > entry->last && entry->count < entry->capacity) {
        if (location > list->last_location) list->last_location = location;
        entry->locations[entry->count++] = location;
        entry->last = location;
        return;
    }
    wx7_doclist_add_to_slow(list, entry, location);
}

// Whether an entry's word and another word, both of `n` bytes, are the same.
// Words are short: comparing them eight bytes at a time in place costs less
// than a call. An entry's allocation holds whole eight-byte units from its
// word on, so eight bytes can always be read there; `padded` tells that
// eight bytes can be read at `word` too, which lets a word of less than
// eight bytes be compared in one step.
inline bool wx7_doclist_same(const wx7_word_entry* e, const char* word, std::size_t n, bool padded) {
    const char* a = e->word;
    std::uint64_t x, y;
    if (n >= 8) {
        // Whole units, the last one ending at the word's end.
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, word + i, 8);
            if (x != y) return false;
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, word + n - 8, 8);
        return x == y;
    }
    if (padded && n > 0) {
        std::memcpy(&x, a, 8);
        std::memcpy(&y, word, 8);
        return ((x ^ y) & (~0ull >> (64 - 8 * n))) == 0;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != word[i]) return false;
    return true;
}

// The entry a table slot names; null for an empty slot.
inline wx7_word_entry* wx7_doclist_slot_entry(std::uint64_t slot) {
    return reinterpret_cast<wx7_word_entry*>(slot >> 16);
}

// The table slot that holds a word's entry, or the empty slot where it
// belongs. `padded`: eight bytes can be read at the word's start whatever its
// length (see wx7_doclist_same).
inline std::uint32_t wx7_doclist_probe(const wx7_doclist* list, std::string_view word, std::uint32_t hash,
                                       bool padded = false) {
    const std::uint32_t mask = list->table_size - 1;
    const std::uint64_t tag = hash >> 16;
    std::uint32_t i = hash & mask;
    for (; list->table[i]; i = (i + 1) & mask) {
        const std::uint64_t slot = list->table[i];
        if ((slot & 0xFFFF) != tag) continue;
        const wx7_word_entry* candidate = wx7_doclist_slot_entry(slot);
        if (candidate->hash == hash && candidate->length == word.size() &&
            wx7_doclist_same(candidate, word.data(), word.size(), padded))
            break;
    }
    return i;
}

// The entry of a word of a known table hash, or null.
inline wx7_word_entry* wx7_doclist_find(const wx7_doclist* list, std::string_view word, std::uint32_t hash,
                                        bool padded = false) {
    return wx7_doclist_slot_entry(list->table[wx7_doclist_probe(list, word, hash, padded)]);
}

// Fetching ahead of use: the table slot of a hash; the entry that slot
// names (returned: most often the word's own); the end of an entry's
// location array, where the next location goes.
inline void wx7_doclist_prefetch_slot(const wx7_doclist* list, std::uint32_t hash) {
    __builtin_prefetch(&list->table[hash & (list->table_size - 1)]);
}
inline const wx7_word_entry* wx7_doclist_prefetch_entry(const wx7_doclist* list, std::uint32_t hash) {
    const wx7_word_entry* e = wx7_doclist_slot_entry(list->table[hash & (list->table_size - 1)]);
    if (e) __builtin_prefetch(e);
    return e;
}
inline void wx7_doclist_prefetch_tail(const wx7_word_entry* e) { __builtin_prefetch(e->locations + e->count); }

// Memory for the list's lifetime (freed with the arena).
void* wx7_doclist_alloc(wx7_doclist* list, std::size_t size);

// Ends the current document: large-document markers, " - ENDDOC - ", and
// its record with the date and a copy of the opaque bytes.
void wx7_doclist_end(wx7_doclist* list, std::uint16_t date, const unsigned char* opaque, std::uint32_t length);

// Every word entry, in order of creation.
inline std::span<const wx7_word_entry* const> wx7_doclist_entries(const wx7_doclist* list) {
    return {list->order, list->words};
}

inline std::string_view wx7_entry_word(const wx7_word_entry* e) { return {e->word, e->length}; }
inline std::span<const std::uint32_t> wx7_entry_locations(const wx7_word_entry* e) { return {e->locations, e->count}; }
