#include "rank_whole_lists.h"

#include <algorithm>
#include <span>

#include "isrp_mem.h"
#include "isrpf.h"

namespace {

// A list read whole holds at most this many locations (16 MB) and this
// many times the rarest word's; all the lists of one search together at
// most kWholeTotal (64 MB), so that a long phrase of common words cannot
// take memory without bound. A list not read whole is walked instead.
constexpr std::uint32_t kWholeMax = 1u << 22;
constexpr std::uint32_t kWholeRatio = 64;
constexpr std::uint64_t kWholeTotal = std::uint64_t{1} << 24;

// The first word's location of every occurrence of a phrase, from its
// words' whole lists: each location of the rarest word is looked for in
// the others, whose cursors step forward (their lists are at most
// kWholeRatio times as long).
std::vector<std::uint32_t> phrase_occurrences(const std::vector<const std::vector<std::uint32_t>*>& lists) {
    std::size_t rarest = 0;
    for (std::size_t k = 1; k < lists.size(); ++k)
        if (lists[k]->size() < lists[rarest]->size()) rarest = k;
    struct cursor {
        const std::uint32_t* at;
        const std::uint32_t* end;
        std::uint64_t place;  // in the phrase
    };
    std::vector<cursor> others;
    for (std::size_t k = 0; k < lists.size(); ++k)
        if (k != rarest) others.push_back({lists[k]->data(), lists[k]->data() + lists[k]->size(), k});
    std::vector<std::uint32_t> first;
    for (const std::uint32_t x : *lists[rarest]) {
        if (x <= rarest) continue;  // a phrase stands at location 1 or later, as a conjunction does
        const std::uint64_t p = x - rarest;
        bool all = true;
        for (cursor& c : others) {
            const std::uint64_t wanted = p + c.place;
            while (c.at != c.end && *c.at < wanted) ++c.at;
            if (c.at == c.end) return first;
            if (*c.at != wanted) {
                all = false;
                break;
            }
        }
        if (all) first.push_back(static_cast<std::uint32_t>(p));
    }
    return first;
}

}  // namespace

void idxrank_whole_lists::read(const std::vector<std::string_view>& words) {
    if (words.size() < 2 || occurrences(words) ||
        std::none_of(query_phrases_.begin(), query_phrases_.end(), [&](const auto& p) {
            return std::equal(p.begin(), p.end(), words.begin(), words.end());
        }))
        return;
    std::vector<std::uint32_t> counts;
    for (std::string_view w : words) counts.push_back(isrpf_count(index_, w));
    const std::uint64_t rarest = *std::min_element(counts.begin(), counts.end());
    std::vector<const std::vector<std::uint32_t>*> lists;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::vector<std::uint32_t>* list = whole_list(words[k]);
        if (!list && counts[k] <= kWholeMax && counts[k] <= kWholeRatio * rarest && held_ + counts[k] <= kWholeTotal) {
            held_ += counts[k];
            list = &lists_.emplace(words[k], isrpf_locations(index_, words[k], counts[k])).first->second;
        }
        lists.push_back(list);
    }
    if (std::find(lists.begin(), lists.end(), nullptr) == lists.end())
        phrases_.push_back({{words.begin(), words.end()}, phrase_occurrences(lists)});
}

isr_ptr idxrank_whole_lists::occurrences_reader(const std::vector<std::string_view>& words) const {
    const std::vector<std::uint32_t>* first = occurrences(words);
    return first ? isrp_mem_open(words.front(), std::span<const std::uint32_t>(*first)) : nullptr;
}

isr_ptr idxrank_whole_lists::word_reader(std::string_view word) const {
    const std::vector<std::uint32_t>* list = whole_list(word);
    return list ? isrp_mem_open(word, std::span<const std::uint32_t>(*list)) : nullptr;
}

void idxrank_whole_lists::add_occurrences(std::vector<std::string> words, std::vector<std::uint32_t> first) {
    phrases_.push_back({std::move(words), std::move(first)});
}

std::vector<isr_ptr> idxrank_whole_lists::query_phrase_readers(const std::vector<std::string_view>& words) const {
    const std::vector<std::uint32_t>* first = occurrences(words);
    if (!first) return {};
    std::vector<isr_ptr> readers;
    for (std::uint32_t k = 0; k < words.size(); ++k) {
        std::vector<std::uint32_t> at(*first);
        for (std::uint32_t& l : at) l += k;
        readers.push_back(isrp_mem_open(words[k], std::move(at)));
    }
    return readers;
}

const std::vector<std::uint32_t>* idxrank_whole_lists::occurrences(const std::vector<std::string_view>& words) const {
    for (const phrase& p : phrases_)
        if (std::equal(p.words.begin(), p.words.end(), words.begin(), words.end())) return &p.first;
    return nullptr;
}

const std::vector<std::uint32_t>* idxrank_whole_lists::whole_list(std::string_view word) const {
    const auto it = lists_.find(word);
    return it == lists_.end() ? nullptr : &it->second;
}
