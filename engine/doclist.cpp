/*
 * Implements the document list with three kinds of storage. Word entries and their location arrays
 * are carved from arena blocks. A table of tagged slots, together with the `order` array, finds
 * each entry. Document records are separately allocated and chained from `records_first` to
 * `records_last`. A document is opened with `wx7_doclist_begin`, filled through the add functions
 * and closed with `wx7_doclist_end`. `wx7_doclist_renew` resets a list that no one else holds
 * while keeping its table, its `order` array and its standard-size blocks for the next round.
 */
#include "doclist.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "emalloc.h"
#include "wordhash.h"

// Header placed at the start of each allocated block; the usable bytes begin `kBlockHeader` bytes
// after it.
struct wx7_arena_block {
    wx7_arena_block* next;
    std::size_t payload;  // bytes after the header
};

namespace {

constexpr std::size_t kBlockSize = 1 << 20;
// The header size is rounded up to a multiple of eight, so a 16-byte header stays 16 and the
// payload keeps the block's eight-byte alignment.
constexpr std::size_t kBlockHeader = (sizeof(wx7_arena_block) + 7) & ~std::size_t{7};

// Rounds the size up to whole eight-byte units (13 becomes 16). When the current block lacks room,
// its remainder is abandoned. A new block is then either the first spare block, if it is large
// enough, or a fresh one of at least `kBlockSize` bytes, pushed at the head of `arena`.
void* arena_alloc(wx7_doclist* list, std::size_t size) {
    size = (size + 7) & ~std::size_t{7};
    // In a new or renewed list both pointers are null, so the difference is 0 and the first
    // request always opens a block.
    if (static_cast<std::size_t>(list->arena_end - list->arena_next) < size) {
        wx7_arena_block* block = list->arena_spare;
        if (block && size <= block->payload) {
            list->arena_spare = block->next;
        } else {
            const std::size_t payload = size > kBlockSize ? size : kBlockSize;
            block = static_cast<wx7_arena_block*>(wx7_emalloc(kBlockHeader + payload));
            block->payload = payload;
        }
        block->next = list->arena;
        list->arena = block;
        list->arena_next = reinterpret_cast<char*>(block) + kBlockHeader;
        list->arena_end = list->arena_next + block->payload;
    }
    void* p = list->arena_next;
    list->arena_next += size;
    return p;
}

void free_blocks(wx7_arena_block* b) {
    while (b) {
        wx7_arena_block* next = b->next;
        wx7_efree(b);
        b = next;
    }
}

void free_records(wx7_docrec* r) {
    while (r) {
        wx7_docrec* next = r->next;
        wx7_efree(r);
        r = next;
    }
}

// Makes room for one more location, moving the array to a larger block.
void grow(wx7_doclist* list, wx7_word_entry* e) {
    // Capacity goes 3 (inline) to 8, 16, 32 and so on. The old array is not freed and stays in the
    // arena until the list is released or renewed.
    if (e->count < e->capacity) return;
    const std::uint32_t capacity = e->capacity < 8 ? 8 : e->capacity * 2;
    auto* bigger = static_cast<std::uint32_t*>(arena_alloc(list, sizeof(std::uint32_t) * capacity));
    std::memcpy(bigger, e->locations, sizeof(std::uint32_t) * e->count);
    e->locations = bigger;
    e->capacity = capacity;
}

// `wx7_doclist_slot_entry` gets the address back by shifting right 16. A live entry's nonzero
// address keeps the slot nonzero, since 0 marks an empty slot.
std::uint64_t slot_value(const wx7_word_entry* e) {
    return reinterpret_cast<std::uintptr_t>(e) << 16 | e->hash >> 16;
}

std::uint64_t* new_table(std::uint32_t size) {
    auto* table = static_cast<std::uint64_t*>(wx7_emalloc(sizeof(std::uint64_t) * size));
    std::memset(table, 0, sizeof(std::uint64_t) * size);
    return table;
}

// Doubles the table so that it stays at most half full.
void grow_table(wx7_doclist* list) {
    // Entries are reinserted from `order` rather than from the old table. They are all distinct,
    // so each one only needs the first empty slot along its probe sequence.
    const std::uint32_t size = list->table_size * 2;
    std::uint64_t* table = new_table(size);
    for (std::uint32_t k = 0; k < list->words; ++k) {
        const wx7_word_entry* e = list->order[k];
        std::uint32_t i = e->hash & (size - 1);
        while (table[i]) i = (i + 1) & (size - 1);
        table[i] = slot_value(e);
    }
    wx7_efree(list->table);
    list->table = table;
    list->table_size = size;
}

}  // namespace

// The `memset` leaves the arena, the records and `order` empty. The caller holds the one
// reference, and locations start at 1.
wx7_doclist* wx7_doclist_new(wx7_index* owner) {
    auto* list = static_cast<wx7_doclist*>(wx7_emalloc(sizeof(wx7_doclist)));
    std::memset(list, 0, sizeof *list);
    list->owner = owner;
    list->table_size = WX7_DOCLIST_SLOTS;
    list->table = new_table(WX7_DOCLIST_SLOTS);
    list->references = 1;
    list->last_location = 1;
    return list;
}

void wx7_doclist_retain(wx7_doclist* list) { list->references++; }

void wx7_doclist_release(wx7_doclist* list) {
    // A null list is accepted and ignored.
    if (!list || --list->references > 0) return;
    free_blocks(list->arena);
    free_blocks(list->arena_spare);
    free_records(list->records_first);
    wx7_efree(list->table);
    wx7_efree(list->order);
    wx7_efree(list);
}

// Reused parts: the table, cleared but kept at whatever size it grew to, and `order`, kept at its
// capacity with `words` reset to 0.
wx7_doclist* wx7_doclist_renew(wx7_doclist* old, wx7_index* owner) {
    if (!old || old->references > 1) {
        wx7_doclist_release(old);
        return wx7_doclist_new(owner);
    }
    // Blocks of the usual size wait for reuse; larger ones held single
    // arrays of this list's own words.
    for (wx7_arena_block* b = old->arena; b;) {
        wx7_arena_block* next = b->next;
        if (b->payload == kBlockSize) {
            b->next = old->arena_spare;
            old->arena_spare = b;
        } else {
            wx7_efree(b);
        }
        b = next;
    }
    free_records(old->records_first);
    std::memset(old->table, 0, sizeof(std::uint64_t) * old->table_size);
    old->owner = owner;
    old->records_first = old->records_last = nullptr;
    old->document_start = 0;
    old->last_location = 1;
    old->arena = nullptr;
    old->arena_next = old->arena_end = nullptr;
    old->words = 0;
    return old;
}

// In a new list the first document starts at 1.
std::uint32_t wx7_doclist_begin(wx7_doclist* list) {
    list->document_start = list->last_location;
    return list->last_location;
}

void* wx7_doclist_alloc(wx7_doclist* list, std::size_t size) { return arena_alloc(list, size); }

// `last_location` is raised before the duplicate check. An equal location is a repeat and is
// dropped, and a higher one is appended.
void wx7_doclist_add_to_slow(wx7_doclist* list, wx7_word_entry* e, std::uint32_t location) {
    if (location > list->last_location) list->last_location = location;
    if (location == e->last) return;
    if (location > e->last) {
        grow(list, e);
        e->locations[e->count++] = location;
        e->last = location;
        return;
    }
    // Below the last: insert at its sorted place.
    std::uint32_t* end = e->locations + e->count;
    std::uint32_t* at = std::lower_bound(e->locations, end, location);
    // `location` is below `e->last`, which is the final element, so `lower_bound` stops before
    // `end` and `*at` is a real element.
    if (*at == location) return;
    // The offset is kept because `grow` may move the array.
    const auto index = at - e->locations;
    grow(list, e);
    at = e->locations + index;
    std::memmove(at + 1, at, sizeof(std::uint32_t) * (e->count - static_cast<std::uint32_t>(index)));
    *at = location;
    e->count++;
}

// An existing word goes to `wx7_doclist_add_to`. `last_location` is raised even for a word then
// dropped for its length.
wx7_word_entry* wx7_doclist_add_hashed(wx7_doclist* list, std::string_view word, std::uint32_t hash,
                                       std::uint32_t location) {
    const std::uint32_t i = wx7_doclist_probe(list, word, hash);
    if (wx7_word_entry* e = wx7_doclist_slot_entry(list->table[i])) {
        wx7_doclist_add_to(list, e, location);
        return e;
    }
    if (location > list->last_location) list->last_location = location;
    if (word.size() > WX7_MAX_WORD) return nullptr;
    // The arena hands out whole eight-byte units at eight-byte boundaries,
    // so whole units can be read from the word on (wx7_doclist_same).
    static_assert(offsetof(wx7_word_entry, word) % 8 == 0);
    auto* e = static_cast<wx7_word_entry*>(arena_alloc(list, sizeof(wx7_word_entry) + word.size() + 1));
    e->hash5 = wx7_hash5(word);
    e->hash = hash;
    e->length = static_cast<std::uint32_t>(word.size());
    std::memcpy(e->word, word.data(), word.size());
    e->word[word.size()] = 0;
    e->locations = e->first;
    e->first[0] = location;
    e->last = location;
    e->count = 1;
    e->capacity = WX7_INLINE_LOCATIONS;
    e->forms = nullptr;
    list->table[i] = slot_value(e);
    // `order` starts at 4096 pointers and doubles.
    if (list->words == list->order_capacity) {
        list->order_capacity = list->order_capacity ? list->order_capacity * 2 : 4096;
        list->order = static_cast<wx7_word_entry**>(
            wx7_erealloc(list->order, sizeof(wx7_word_entry*) * list->order_capacity));
    }
    list->order[list->words++] = e;
    // The table grows after the store, so `i` is not used again. With 2^18 slots it doubles when
    // the 131073rd word arrives.
    if (list->words * 2 > list->table_size) grow_table(list);
    return e;
}

void wx7_doclist_add(wx7_doclist* list, std::string_view word, std::uint32_t location) {
    wx7_doclist_add_hashed(list, word, wx7_doclist_hash(word), location);
}

// Trace: words at 1 to 5 give `last` 5. `" - ENDDOC - "` then shares location 5, the record is
// first 1, end 6, and the next document begins at 6.
void wx7_doclist_end(wx7_doclist* list, std::uint16_t date, const unsigned char* opaque, std::uint32_t length) {
    const std::uint32_t first = list->document_start;
    const std::uint32_t last = list->last_location;
    // The markers go only to documents spanning at least `WX7_BIG_DOCUMENT` locations. They sit at
    // the document's first and last locations.
    if (first + WX7_BIG_DOCUMENT <= last) {
        wx7_doclist_add(list, WX7_BEGBIG, first);
        wx7_doclist_add(list, WX7_BIGEND, last);
    }
    wx7_doclist_add(list, WX7_ENDDOC, last);
    list->last_location = last + 1;
    auto* r = static_cast<wx7_docrec*>(wx7_emalloc(sizeof(wx7_docrec) + length));
    r->next = nullptr;
    r->first = first;
    r->end = list->last_location;
    r->length = length;
    r->date = date;
    if (length) std::memcpy(r->opaque, opaque, length);
    // Appending at the tail keeps records in order of ending.
    if (list->records_last)
        list->records_last->next = r;
    else
        list->records_first = r;
    list->records_last = r;
}

