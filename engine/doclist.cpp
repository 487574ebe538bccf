#include "doclist.h"

#include <cstring>
#include <new>

#include "emalloc.h"
#include "wordhash.h"

struct wx7_arena_block {
    wx7_arena_block* next;
};

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

void* arena_alloc(wx7_doclist* list, std::size_t size) {
    size = (size + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(list->arena_end - list->arena_next) < size) {
        const std::size_t payload = size > kBlockSize ? size : kBlockSize;
        auto* block = static_cast<wx7_arena_block*>(wx7_emalloc(sizeof(wx7_arena_block) + 8 + payload));
        block->next = list->arena;
        list->arena = block;
        list->arena_next = reinterpret_cast<char*>(block) + ((sizeof(wx7_arena_block) + 7) & ~std::size_t{7});
        list->arena_end = list->arena_next + payload;
    }
    void* p = list->arena_next;
    list->arena_next += size;
    return p;
}

wx7_posting* new_posting(wx7_doclist* list, std::uint32_t location) {
    auto* p = static_cast<wx7_posting*>(arena_alloc(list, sizeof(wx7_posting)));
    p->location = location;
    return p;
}

}  // namespace

wx7_doclist* wx7_doclist_new(wx7_index* owner) {
    auto* list = static_cast<wx7_doclist*>(wx7_emalloc(sizeof(wx7_doclist)));
    std::memset(list, 0, sizeof *list);
    list->owner = owner;
    list->table_size = WX7_DOCLIST_CHAINS;
    list->table = static_cast<wx7_word_entry**>(wx7_emalloc(sizeof(wx7_word_entry*) * WX7_DOCLIST_CHAINS));
    std::memset(list->table, 0, sizeof(wx7_word_entry*) * WX7_DOCLIST_CHAINS);
    list->references = 1;
    list->last_location = 1;
    return list;
}

void wx7_doclist_retain(wx7_doclist* list) { list->references++; }

void wx7_doclist_release(wx7_doclist* list) {
    if (!list || --list->references > 0) return;
    for (wx7_arena_block* b = list->arena; b;) {
        wx7_arena_block* next = b->next;
        wx7_efree(b);
        b = next;
    }
    for (wx7_docrec* r = list->records_first; r;) {
        wx7_docrec* next = r->next;
        wx7_efree(r);
        r = next;
    }
    wx7_efree(list->table);
    wx7_efree(list);
}

std::uint32_t wx7_doclist_begin(wx7_doclist* list) {
    list->document_start = list->last_location;
    return list->last_location;
}

void wx7_doclist_add(wx7_doclist* list, std::string_view word, std::uint32_t location) {
    const std::uint32_t hash5 = wx7_hash5(word);
    const std::uint32_t full = wx7_hash_full(word, hash5);
    if (location > list->last_location) list->last_location = location;
    wx7_word_entry** chain = &list->table[full % list->table_size];
    wx7_word_entry* e = *chain;
    while (e && !(e->hash5 == hash5 && e->length == word.size() && std::memcmp(e->word, word.data(), word.size()) == 0))
        e = e->next;
    if (!e) {
        if (word.size() > WX7_MAX_WORD) return;
        e = static_cast<wx7_word_entry*>(arena_alloc(list, sizeof(wx7_word_entry) + word.size() + 1));
        e->hash5 = hash5;
        e->length = static_cast<std::uint32_t>(word.size());
        std::memcpy(e->word, word.data(), word.size());
        e->word[word.size()] = 0;
        wx7_posting* p = new_posting(list, location);
        p->next = p;
        e->last = p;
        e->next = *chain;
        *chain = e;
        list->words++;
        return;
    }
    wx7_posting* last = e->last;
    if (location > last->location) {
        wx7_posting* p = new_posting(list, location);
        p->next = last->next;
        last->next = p;
        e->last = p;
        return;
    }
    if (location == last->location) return;
    // Below the last: insert at its sorted place, walking from the first.
    wx7_posting* before = last;
    while (before->next->location < location) before = before->next;
    if (before->next->location == location) return;
    wx7_posting* p = new_posting(list, location);
    p->next = before->next;
    before->next = p;
}

void wx7_doclist_end(wx7_doclist* list, std::uint16_t date, const unsigned char* opaque, std::uint32_t length) {
    const std::uint32_t first = list->document_start;
    const std::uint32_t last = list->last_location;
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
    if (list->records_last)
        list->records_last->next = r;
    else
        list->records_first = r;
    list->records_last = r;
}

std::vector<const wx7_word_entry*> wx7_doclist_entries(const wx7_doclist* list) {
    std::vector<const wx7_word_entry*> entries;
    entries.reserve(list->words);
    for (std::uint32_t i = 0; i < list->table_size; ++i)
        for (const wx7_word_entry* e = list->table[i]; e; e = e->next) entries.push_back(e);
    return entries;
}
