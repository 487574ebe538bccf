// Speed-up: phrases that the query names and the ranking repeats.
//
// A phrase walks its words' lists in short steps, which decode nearly every
// entry of a list that is not far more frequent than the phrase's rarest
// word (the posting samples, one per 2000 locations, seldom help). A phrase
// that the query names too is walked whole at least once, so its words'
// lists are read whole, once per search. When all of them are, one pass
// over the lists in memory finds the phrase's occurrences: the ranking term
// reads those, and the query's phrase reads its words' places in them. A
// ranking phrase whose exact estimate stood on all its occurrences leaves
// them here too, for the query.
//
// Same results: a list read whole yields what the word's reader yields; the
// occurrences are the locations the phrase's conjunction stands on; and a
// match of the query's phrase has its words at their places in the
// occurrences and nowhere else (no constraint reads a phrase word's
// previous location), so evaluation finds the same matches.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "index.h"
#include "isr.h"

class idxrank_whole_lists {
public:
    // `query_phrases`: the query's phrases of two or more index words.
    idxrank_whole_lists(wx7_index* index, std::vector<std::vector<std::string>> query_phrases)
        : index_(index), query_phrases_(std::move(query_phrases)) {}

    // Reads the lists of a ranking phrase's words (index words) whole when
    // the query names the phrase too, and its occurrences when all of them
    // are read.
    void read(const std::vector<std::string_view>& words);

    // A reader of the first word's location of every occurrence of a
    // phrase, when those are known; otherwise null.
    isr_ptr occurrences_reader(const std::vector<std::string_view>& words) const;

    // A reader of a word's list read whole; otherwise null.
    isr_ptr word_reader(std::string_view word) const;

    // Keeps the occurrences of a phrase found by another walk over it.
    void add_occurrences(std::vector<std::string> words, std::vector<std::uint32_t> first);

    // Readers of the words of a query phrase, each word's locations inside
    // the phrase's occurrences, when those are known; otherwise nothing.
    std::vector<isr_ptr> query_phrase_readers(const std::vector<std::string_view>& words) const;

private:
    struct phrase {
        std::vector<std::string> words;
        std::vector<std::uint32_t> first;  // the first word's location of every occurrence
    };

    const std::vector<std::uint32_t>* occurrences(const std::vector<std::string_view>& words) const;
    // A word's list read whole; otherwise null.
    const std::vector<std::uint32_t>* whole_list(std::string_view word) const;

    wx7_index* index_;
    std::vector<std::vector<std::string>> query_phrases_;
    std::map<std::string, std::vector<std::uint32_t>, std::less<>> lists_;
    std::uint64_t held_ = 0;      // locations in `lists_`
    std::deque<phrase> phrases_;  // a deque: readers keep spans of `first`
};
