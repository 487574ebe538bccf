// The ranking terms: the ranking text read from left to right into at most
// IDXRANK_TERMS_MAX distinct terms (words, quoted phrases, parenthesised
// queries), each with its reader in term mode and its frequency.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index.h"
#include "isr.h"
#include "ksd_words.h"

class idxrank_whole_lists;

// The parser's error buffer, for the query and each parenthesised term.
inline constexpr std::uint32_t IDXRANK_ERROR_BUFFER = 99;

// A ranking term as read.
struct idxrank_term_entry {
    std::string text;
    bool used = false;  // it has a reader and a frequency in (0, maxloc)
    bool exact = false;
    isr_ptr reader;
    std::uint32_t frequency = 0;
};

// Reads the ranking text into `terms`: 0, IDX_E_QUERY or IDX_E_TERMLEN (the
// readers opened so far stay in `terms`). Phrases read their words through
// `whole` where it holds them.
std::uint32_t idxrank_read_terms(wx7_index* index, const CTYPE8_VECTORS& chars, std::uint32_t maxloc,
                                 idxrank_whole_lists& whole, std::string_view text,
                                 std::vector<idxrank_term_entry>& terms);
