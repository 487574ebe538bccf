// Word readers: a word's locations in one index slot, entered through the
// slot's posting samples; word-list readers over a slot's word counts; and
// the openers that join them over all tiers of an index.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "index.h"
#include "isr.h"

// A word's locations in one slot, reported through `map` when given; null
// when the slot lacks the word.
isr_ptr isrpf_open(const wx7_slot& slot, std::string_view word, const std::vector<wx7_locmap_entry>* map);

// The words of one slot's word-counts file from the first not less than
// `from`: text is the word, loc its count; next_word advances.
isr_ptr isrpf_open_counts(const wx7_slot& slot, std::string_view from);

// A word over the whole index: its tiers' readers one after the other (the
// tiers hold ascending, disjoint ranges of locations), with the word as text.
isr_ptr isrpf_word(wx7_index* index, std::string_view word);

// Every location of a word, read list by list without a reader call per
// location when the index has no location map; `count`, when known, is
// their number.
std::vector<std::uint32_t> isrpf_locations(wx7_index* index, std::string_view word, std::size_t count = 0);

// The vocabulary of the index from the first word not less than `prefix`,
// with counts summed over the tiers.
isr_ptr isrpf_wordlist(wx7_index* index, std::string_view prefix);

// The number of locations of a word in the index.
std::uint32_t isrpf_count(wx7_index* index, std::string_view word);
