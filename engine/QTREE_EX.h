// Query evaluation: a query tree becomes one index stream reader. Words,
// dates and field markers become word readers; phrases, proximity, AND and
// fields become distance constraints of one conjunction per document or
// field; OR becomes a union; NOT an absence constraint or a complement.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "QTREE.h"
#include "isr.h"
#include "ksd_words.h"

// Opens the reader of one index word over all tiers.
using qtree_word_opener = std::function<isr_ptr(std::string_view word)>;

// Readers of a phrase's words (index words, in order) from what the
// caller already holds, or nothing. Each yields locations of its word,
// among them every one at which the word stands in an occurrence of the
// whole phrase: evaluation finds the same matches with them, since a match
// of the phrase has its words nowhere else (and no constraint reads a
// phrase word's previous location).
using qtree_phrase_opener = std::function<std::vector<isr_ptr>(const std::vector<std::string_view>& words)>;

enum : int {
    QT_MODE_TERM = 0,      // one location per occurrence of the first word
    QT_MODE_DOCUMENT = 1,  // one location per matching document: its end marker
};

// The words of a phrase node when all of them are index words and there
// are two or more (gaps not counted); otherwise nothing.
std::vector<std::string_view> qtree_phrase_words(const qtree_node* phrase);

// Evaluates a parsed query. The result never yields a deleted document.
// *end_reader (when given) receives the document-end reader inside the
// result when the deletion filter was applied at the top, else null; it is
// closed with the result. `open_phrase`, when given, is asked for the
// readers of every phrase of two or more words.
isr_ptr qtree_evaluate(const qtree_word_opener& open_word, const CTYPE8_VECTORS& chars, const qtree_node* root,
                       wx7_isr** end_reader, int mode, const qtree_phrase_opener* open_phrase = nullptr);

// The index words that cover the days from `first` to `last` (days since
// 1970, `last` capped at 32767) with aligned power-of-two blocks.
std::vector<std::string> qtree_date_words(std::uint32_t first, std::uint32_t last);
