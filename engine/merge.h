// One word stream over several word readers: the words of all inputs in
// byte order; a word present in several inputs yields the union of its
// locations, ascending, each once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "iswf.h"

struct wx7_merge_reader;

// Takes ownership of the readers (positioned at the start of their files).
wx7_merge_reader* wx7_merge_open(std::vector<wx7_word_reader*> inputs);

// The next word: 1 with its first location, or 0 when all inputs are done.
int wx7_merge_next_word(wx7_merge_reader* m);

// The next location of the current word: 1, or 0 when its union has ended.
int wx7_merge_next(wx7_merge_reader* m);

std::string_view wx7_merge_word(const wx7_merge_reader* m);
std::uint32_t wx7_merge_location(const wx7_merge_reader* m);

// Closes the inputs and frees the merge: 0, or -1 when an input failed to close.
int wx7_merge_close(wx7_merge_reader* m);

// Writes every remaining word with all its locations through a slot writer.
void wx7_merge_copy(wx7_merge_reader* m, wx7_slot_writer* w);
