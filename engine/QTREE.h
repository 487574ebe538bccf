// The engine's query language: query text in, query tree out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "isr.h"
#include "ksd_words.h"

enum qtree_kind : int {
    QT_WORD,       // one index word; without text it matches nothing
    QT_ALL,        // every position of every document
    QT_GAP,        // a separator inside a phrase; adds no distance
    QT_DATE,       // one day (date value)
    QT_DATERANGE,  // two QT_DATE children: start and end, inclusive
    QT_PHRASE,     // children at consecutive positions
    QT_NOT,
    QT_AND,
    QT_OR,
    QT_NEAR,    // two children within window positions, either order
    QT_BEFORE,  // first child ends before the second begins (within window if > 0)
    QT_FIELD,   // child inside the attribute field named by text
    QT_ROOT,
};

struct qtree_node {
    qtree_kind kind;
    qtree_node* parent = nullptr;
    qtree_node* next = nullptr;   // next sibling, source order
    qtree_node* child = nullptr;  // first child
    qtree_node* last = nullptr;   // last child, for appending
    std::string text;             // word or field name; empty for a word without text
    std::int32_t date = 0;        // seconds since 1970 (noon of the day, local time)
    std::int32_t window = -1;
    int filter = 0;  // deleted documents are excluded at this node
};

// A parsed query. The nodes live in the tree's pool and go with it.
struct qtree {
    std::deque<qtree_node> nodes;
    qtree_node* root = nullptr;
};

void qtree_free(qtree* tree);
struct qtree_deleter {
    void operator()(qtree* tree) const { qtree_free(tree); }
};
using qtree_ptr = std::unique_ptr<qtree, qtree_deleter>;

// Opens a word-list reader on the index standing on the first word not
// less than prefix: text = the word, loc = its count (ISR_END once the list
// is exhausted); next_word advances in byte order.
using qtree_wordlist_opener = std::function<isr_ptr(const char* prefix)>;

// Parses a query. The error buffer is emptied on entry; on failure it holds
// the messages (cut to the buffer) and no tree is returned. *limit receives
// the result-count suffix, 0 when none.
qtree_ptr qtree_parse(const qtree_wordlist_opener& opener, const CTYPE8_VECTORS& chars,
                      const char* text, char* error, std::uint32_t error_size, std::int32_t* limit);

// Most words a wildcard expands to.
inline constexpr int QT_WILDCARD_MAX = 50;

// The wildcard pattern matcher: anchored at both ends; '*' at the end or in
// a run of two or more matches any bytes, a single '*' before another
// pattern byte matches up to five letters; '?' matches one byte when
// question_wild is set. At most 50 '*' runs can be pending.
bool qtree_pattern_match(std::string_view pattern, std::string_view word, const CTYPE8_VECTORS& chars,
                         bool question_wild);

// The words of the index that a wildcard pattern selects: every word that
// begins with the prefix (the text before the first wildcard byte), matches
// the pattern and, when the pattern has no lower-case letter, has none
// either. Keeps the QT_WILDCARD_MAX words of highest count (a later word
// must have a greater count to replace one) and the sum of all counts; the
// visit stops as soon as that sum exceeds max_total.
struct qtree_wildcard {
    struct word {
        std::string text;
        std::uint32_t count;
    };
    std::vector<word> words;
    std::uint64_t total = 0;
    bool over = false;  // the sum exceeded max_total
};
qtree_wildcard qtree_expand_wildcard(const qtree_wordlist_opener& opener, const CTYPE8_VECTORS& chars,
                                     std::string_view pattern, std::string_view prefix, bool question_wild,
                                     std::uint64_t max_total);

// True when text holds a lower-case letter.
bool qtree_has_lower(std::string_view text, const CTYPE8_VECTORS& chars);
