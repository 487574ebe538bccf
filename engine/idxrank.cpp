#include "idxrank.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <span>

#include "IDX.h"
#include "ISRP_NUL.h"
#include "QTREE.h"
#include "QTREE_EX.h"
#include "isrand.h"
#include "isrp_mem.h"
#include "isrp_or.h"
#include "isrpf.h"
#include "ksd_idxquery.h"
#include "platform/errors.h"
#include "wordhash.h"

namespace {

constexpr std::int32_t kBoundEntries = 20;
constexpr std::int32_t kNoBound = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kTermContentMax = 499;
constexpr std::size_t kRankingWordMax = 128;
constexpr std::uint32_t kErrorBuffer = 99;
constexpr std::uint32_t kNone = 0;

std::uint32_t clamp_count(double value) {
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// --- The scoring pass ------------------------------------------------------

class pass {
public:
    pass(std::vector<idxrank_term> terms, std::uint32_t maxloc, idxrank_result* results)
        : terms_(std::move(terms)), maxloc_(maxloc), results_(results) {
        std::stable_sort(terms_.begin(), terms_.end(), [](const auto& a, const auto& b) { return a.weight < b.weight; });
        const std::size_t n = terms_.size();
        w2_ = n >= 2 ? terms_[n - 2].weight : terms_[0].weight + 1;
        std::int32_t sum = 0;
        for (std::size_t k = 0; k < n && k < kBoundEntries; ++k) {
            sum += terms_[k].weight;
            bounds_.push_back(5 * sum + (k == n - 1 ? 80 * w2_ : 0));
        }
        bounds_.push_back(kNoBound);
        for (std::size_t k = 0; k < n; ++k) heap_.push_back(k);
        reheap();
    }

    idxrank_counts run(wx7_isr* documents, wx7_isr* deleted, wx7_isr* ends, int mode) {
        if (mode == IDXRANK_QUERY_DRIVES) {
            for (; !documents->at_end(); documents->next()) {
                const std::uint32_t e = documents->loc;
                const std::uint32_t s = ends->prev_location() + 1;
                ++counts_.total_matches;
                prune_early(e);
                const std::int32_t score = score_document(s, e);
                if (score == 0) {
                    if (counts_.kept < IDXRANK_CAPACITY) add({0, e});
                    continue;
                }
                offer({score, e});
            }
            return counts_;
        }
        if (terms_.size() == 1) return run_single(deleted, ends);
        while (!heap_.empty()) {
            const std::uint32_t first = terms_[heap_.front()].reader->loc;
            if (isr_at_end(first)) break;
            ends->skip_to(first, ISR_NOLIMIT);
            if (ends->at_end()) break;
            const std::uint32_t e = ends->loc;
            const std::uint32_t s = ends->prev_location() + 1;
            prune_early(e);
            const std::int32_t score = score_document(s, e);
            if (score == 0 || is_deleted(deleted, s, e)) continue;
            ++matched_;
            offer({score, e});
            if (heap_.empty()) {
                IDX_LOG("idxrank", "OnePass(): giving up search 2\r\n");
                give_up(e);
            }
        }
        counts_.total_matches = matched_;
        return counts_;
    }

private:
    // Heap order: the term standing on the smallest location on top.
    bool later(std::size_t a, std::size_t b) const { return terms_[a].reader->loc > terms_[b].reader->loc; }
    void reheap() {
        std::make_heap(heap_.begin(), heap_.end(), [this](std::size_t a, std::size_t b) { return later(a, b); });
    }
    // Restores the heap after the top term moved.
    void sift_top() {
        auto order = [this](std::size_t a, std::size_t b) { return later(a, b); };
        std::pop_heap(heap_.begin(), heap_.end(), order);
        std::push_heap(heap_.begin(), heap_.end(), order);
    }

    static bool is_deleted(wx7_isr* deleted, std::uint32_t s, std::uint32_t e) {
        if (!deleted) return false;
        deleted->skip_to(s, ISR_NOLIMIT);
        return !deleted->at_end() && deleted->loc <= e;
    }

    // Scores the hit the term stands on in document [s, e] and moves the
    // term past the document.
    std::int32_t hit(idxrank_term& t, std::uint32_t s, std::uint32_t e, std::uint32_t* first_strong) {
        const std::uint32_t h = t.reader->loc;
        ++counts_.total_hits;
        std::int32_t score = t.weight;
        if (t.weight >= w2_) {
            if (*first_strong == kNone) {
                *first_strong = h;
            } else {
                const std::uint32_t d = h > *first_strong ? h - *first_strong : *first_strong - h;
                if (d < 32) score += 8 * w2_;
                if (d < 3) score += 8 * w2_;
            }
        }
        if (h - s < 32) {
            score *= h - s < 8 ? 5 : 4;
        } else {
            t.reader->next();
            if (!t.reader->at_end() && t.reader->loc <= e) {
                ++counts_.total_hits;
                score += score / 2;
            }
        }
        t.reader->skip_to(e + 1, ISR_NOLIMIT);
        return score;
    }

    std::int32_t score_document(std::uint32_t s, std::uint32_t e) {
        std::int32_t score = 0;
        std::uint32_t first_strong = kNone;
        while (!heap_.empty()) {
            idxrank_term& t = terms_[heap_.front()];
            const std::uint32_t at = t.reader->loc;
            if (isr_at_end(at) || at > e) break;
            // No limit: a conjunction that gives up at one leaves its
            // position unverified, and the next document would take it
            // for a hit.
            if (at < s) {
                t.reader->skip_to(s, ISR_NOLIMIT);
            } else {
                score += hit(t, s, e, &first_strong);
            }
            sift_top();
        }
        // Terms taken out of the candidate search still score, rarest first,
        // while they can still lift the document into the results.
        for (std::size_t k = first_active_; k-- > 0;) {
            if (full() && bound(k) + score <= lowest()) break;
            idxrank_term& t = terms_[k];
            if (t.reader->at_end() || t.reader->loc < s) t.reader->skip_to(s, ISR_NOLIMIT);
            if (!t.reader->at_end() && t.reader->loc <= e) score += hit(t, s, e, &first_strong);
        }
        return score;
    }

    bool full() const { return counts_.kept == IDXRANK_CAPACITY; }
    std::int32_t lowest() const { return results_[0].score; }
    std::int32_t bound(std::size_t k) const { return bounds_[std::min(k, bounds_.size() - 1)]; }

    static bool higher(const idxrank_result& a, const idxrank_result& b) { return a.score > b.score; }

    void add(idxrank_result r) {
        results_[counts_.kept++] = r;
        std::push_heap(results_, results_ + counts_.kept, higher);
    }

    // Inline in the pass's loops, where the compiler's growth limits for
    // this file would otherwise leave it out of line.
    [[gnu::always_inline]] void offer(idxrank_result r) {
        if (!full()) {
            add(r);
            return;
        }
        if (r.score < lowest()) return;
        if (r.score > lowest()) {
            std::pop_heap(results_, results_ + counts_.kept, higher);
            results_[counts_.kept - 1] = r;
            std::push_heap(results_, results_ + counts_.kept, higher);
        }
        if (first_active_ < terms_.size() && lowest() >= bound(first_active_)) take_out(first_active_ + 1, r.document);
    }

    // Takes the terms below `end` out of the candidate search.
    void take_out(std::size_t end, std::uint32_t location) {
        for (; first_active_ < end; ++first_active_) {
            idxrank_term& t = terms_[first_active_];
            IDX_LOG("idxrank", "OnePass(): lowscore: %*.*s %ld (%ld %ld)\r\n", static_cast<int>(t.text.size()),
                    static_cast<int>(t.text.size()), t.text.c_str(), static_cast<long>(t.weight),
                    static_cast<long>(location), static_cast<long>(maxloc_));
            if (t.weight >= w2_ && first_active_ < bounds_.size() - 1) bounds_[first_active_] += 80 * w2_;
            heap_.erase(std::find(heap_.begin(), heap_.end(), first_active_));
        }
        reheap();
    }

    // Once past 1/32 of the index: terms that cannot lift a document above
    // more than 12 of the results held stop generating candidates.
    void prune_early(std::uint32_t e) {
        if (early_done_ || e <= maxloc_ / 32) return;
        early_done_ = true;
        std::vector<std::int32_t> scores;
        for (std::int32_t i = 0; i < counts_.kept; ++i) scores.push_back(results_[i].score);
        std::sort(scores.begin(), scores.end(), std::greater<>());
        const std::size_t entries = bounds_.size() - 1;
        for (std::size_t k = entries; k-- > 0;) {
            const auto above = std::count_if(scores.begin(), scores.end(), [&](std::int32_t s) { return s > bounds_[k]; });
            if (above > 2 * IDXRANK_CAPACITY / 32) {
                const std::size_t end = std::min(k + 1, terms_.size() - 1);
                if (end > first_active_) take_out(end, e);
                return;
            }
        }
    }

    void give_up(std::uint32_t at) {
        const double r = static_cast<double>(maxloc_) / (static_cast<double>(at) + 1);
        matched_ = clamp_count(matched_ * r);
        counts_.total_hits = clamp_count(counts_.total_hits * r);
        heap_.clear();
    }

    // The document [*s, *e] that the term stands in; false when none is left.
    static bool term_document(const idxrank_term& t, wx7_isr* ends, std::uint32_t* s, std::uint32_t* e) {
        if (t.reader->at_end()) return false;
        ends->skip_to(t.reader->loc, ISR_NOLIMIT);
        if (ends->at_end()) return false;
        *e = ends->loc;
        *s = ends->prev_location() + 1;
        return true;
    }

    // One term and no query: the same scoring. Once the results are full and
    // the lowest kept score is the most one term scores, no later document
    // can enter them (an equal score does not replace): the rest of the
    // term's documents are counted without scoring, so the total stays exact.
    idxrank_counts run_single(wx7_isr* deleted, wx7_isr* ends) {
        idxrank_term& t = terms_.front();
        const std::int32_t best = 5 * t.weight;
        for (std::uint32_t s, e; term_document(t, ends, &s, &e);) {
            std::uint32_t first_strong = kNone;
            const std::int32_t score = hit(t, s, e, &first_strong);
            if (is_deleted(deleted, s, e)) continue;
            ++matched_;
            if (!full()) {
                add({score, e});
            } else if (score > lowest()) {
                std::pop_heap(results_, results_ + counts_.kept, higher);
                results_[counts_.kept - 1] = {score, e};
                std::push_heap(results_, results_ + counts_.kept, higher);
            }
            if (full() && lowest() >= best) {
                IDX_LOG("idxrank", "OnePass: giving up search 1\r\n");
                while (term_document(t, ends, &s, &e)) {
                    t.reader->skip_to(e + 1, ISR_NOLIMIT);
                    if (!is_deleted(deleted, s, e)) ++matched_;
                }
            }
        }
        counts_.total_matches = matched_;
        return counts_;
    }

    std::vector<idxrank_term> terms_;
    std::uint32_t maxloc_;
    idxrank_result* results_;
    std::int32_t w2_ = 0;
    std::vector<std::int32_t> bounds_;
    std::vector<std::size_t> heap_;
    std::size_t first_active_ = 0;
    bool early_done_ = false;
    std::uint32_t matched_ = 0;
    idxrank_counts counts_;
};

}  // namespace

std::int32_t idxrank_log_scale(std::uint32_t x) {
    if (x == 0) return 0;
    int e = 31;
    while (!(x >> e)) --e;
    const std::uint32_t mantissa = e >= 4 ? (x >> (e - 4)) & 15u : (x << (4 - e)) & 15u;
    return 16 * e + static_cast<std::int32_t>(mantissa);
}

std::int32_t idxrank_weight(std::uint32_t maxloc, std::uint32_t frequency) {
    return std::max(1, idxrank_log_scale(maxloc) - idxrank_log_scale(frequency));
}

idxrank_counts idxrank_one_pass(wx7_isr* documents, wx7_isr* deleted, wx7_isr* ends, std::vector<idxrank_term> terms,
                                std::uint32_t maxloc, idxrank_result* results, int mode) {
    if (terms.empty()) return {};
    return pass(std::move(terms), maxloc, results).run(documents, deleted, ends, mode);
}

std::uint32_t idxrank_estimate(wx7_isr& reader, std::uint32_t maxloc, bool* exact, std::vector<std::uint32_t>* walked) {
    constexpr std::uint32_t kStretchSteps = 700, kSteps = 2000;
    std::uint32_t steps = 0;
    std::uint64_t covered = 0;
    if (walked && !reader.at_end()) walked->push_back(reader.loc);
    for (int stretch = 0; steps < kSteps && !reader.at_end(); ++stretch) {
        std::uint32_t begin = 0, end = maxloc / 64;
        if (stretch > 0) {
            if (stretch == 1 && reader.loc < maxloc / 2) {
                begin = maxloc / 2;
                end = maxloc / 2 + maxloc / 64;
            } else {
                // The tail; a reader already inside it starts where it stands,
                // so that no stretch of the index is counted twice.
                begin = std::max(maxloc - maxloc / 64, reader.loc);
                end = maxloc;
            }
            reader.skip_to(begin, ISR_NOLIMIT);
        }
        std::uint32_t taken = 0;
        while (steps < kSteps && !reader.at_end() && taken < kStretchSteps &&
               !(steps >= 200 && taken >= 100 && reader.loc >= end)) {
            reader.next();
            if (walked && !reader.at_end()) walked->push_back(reader.loc);
            ++taken;
            ++steps;
        }
        const std::uint32_t reached = reader.at_end() ? maxloc : std::min(reader.loc, maxloc);
        covered += reached > begin ? reached - begin : 0;
    }
    // Only stretches that leave no gap cover the whole index: an exact walk
    // has stepped onto every location.
    *exact = covered >= maxloc;
    if (*exact) return steps;
    return clamp_count(static_cast<double>(steps) / (static_cast<double>(covered) + 1) * maxloc);
}

namespace {

// A ranking term being read.
struct term_entry {
    std::string text;
    bool used = false;
    bool exact = false;
    isr_ptr reader;
    std::uint32_t frequency = 0;
};

// Word lists read whole for one search. A phrase walks its words' lists
// in short steps, which decode nearly every entry of a list that is not
// far more frequent than the phrase's rarest word (the posting samples,
// one per 2000 locations, seldom help): a phrase that the query names too
// is walked at least once whole, so its words are read whole, once. When
// all of them are, the phrase's occurrences are found by one pass over
// the lists in memory, and its ranking term, the pass and the query read
// those. A ranking phrase whose exact estimate stood on all its occurrences
// leaves them here too, for the query.
struct whole_lists {
    struct phrase {
        std::vector<std::string> words;
        std::vector<std::uint32_t> first;  // the first word's location of every occurrence
    };

    std::vector<std::vector<std::string>> query_phrases;  // the query's phrases of two or more words
    std::map<std::string, std::vector<std::uint32_t>, std::less<>> lists;
    std::uint64_t held = 0;      // locations in `lists`
    std::deque<phrase> phrases;  // a deque: readers keep spans of `first`

    const std::vector<std::uint32_t>* find(std::string_view word) const {
        const auto it = lists.find(word);
        return it == lists.end() ? nullptr : &it->second;
    }

    const std::vector<std::uint32_t>* occurrences(const std::vector<std::string_view>& words) const {
        for (const phrase& p : phrases)
            if (std::equal(p.words.begin(), p.words.end(), words.begin(), words.end())) return &p.first;
        return nullptr;
    }
};

// A list read whole holds at most this many locations (16 MB) and this
// many times the rarest word's; all the lists of one search together at
// most kWholeTotal (64 MB), so that a long phrase of common words cannot
// take memory without bound. A list not read whole is walked instead.
constexpr std::uint32_t kWholeMax = 1u << 22;
constexpr std::uint32_t kWholeRatio = 64;
constexpr std::uint64_t kWholeTotal = std::uint64_t{1} << 24;

void collect_phrases(const qtree_node* n, std::vector<std::vector<std::string>>& out) {
    for (; n; n = n->next) {
        if (n->kind == QT_PHRASE) {
            const std::vector<std::string_view> words = qtree_phrase_words(n);
            if (!words.empty()) out.emplace_back(words.begin(), words.end());
        }
        collect_phrases(n->child, out);
    }
}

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

// Readers of a phrase's words at their places in the phrase's occurrences.
std::vector<isr_ptr> inside_occurrences(const std::vector<std::string_view>& words,
                                        const std::vector<std::uint32_t>& first) {
    std::vector<isr_ptr> readers;
    for (std::uint32_t k = 0; k < words.size(); ++k) {
        std::vector<std::uint32_t> at(first);
        for (std::uint32_t& l : at) l += k;
        readers.push_back(isrp_mem_open(words[k], std::move(at)));
    }
    return readers;
}

// Readers of the words of a query phrase, each word's locations inside
// the phrase's occurrences, when those are known; otherwise nothing.
std::vector<isr_ptr> phrase_readers(const whole_lists& whole, const std::vector<std::string_view>& words) {
    if (const std::vector<std::uint32_t>* first = whole.occurrences(words)) return inside_occurrences(words, *first);
    return {};
}

struct opened {
    isr_ptr reader;  // null: no reader
    std::uint32_t frequency = 0;
};

// Reads the ranking text into terms and opens their readers.
class term_reader {
public:
    term_reader(wx7_index* index, const CTYPE8_VECTORS& chars, std::uint32_t maxloc, whole_lists* whole)
        : index_(index), chars_(chars), maxloc_(maxloc), whole_(whole) {}

    std::uint32_t read(std::string_view text, std::vector<term_entry>& terms) {
        std::size_t i = 0;
        while (i < text.size() && terms.size() < IDXRANK_TERMS_MAX) {
            const char c = text[i];
            if (is_word_byte(c)) {
                const std::size_t end = word_end(text, i);
                add_word(text.substr(i, end - i), terms);
                i = end;
            } else if (c == '"' || c == '(') {
                const std::size_t closer = find_closer(text, i + 1, c);
                if (closer == std::string_view::npos) return IDX_E_QUERY;
                const std::string_view content = text.substr(i + 1, closer - i - 1);
                if (content.size() > kTermContentMax) return IDX_E_TERMLEN;
                if (const std::uint32_t rc = add_group(content, c, terms)) return rc;
                i = closer + 1;
            } else {
                ++i;
            }
        }
        return 0;
    }

private:
    bool is_word_byte(char c) const {
        return c == '*' || (chars_.Ctype[static_cast<unsigned char>(c)] & (CT_UPPER | CT_LOWER | CT_DIGIT)) != 0;
    }
    std::size_t word_end(std::string_view text, std::size_t i) const {
        while (i < text.size() && is_word_byte(text[i])) ++i;
        return i;
    }

    // The closer of a quoted or parenthesised term: the first double quote,
    // or the ")" at depth 0; sections in braces (and, in parentheses, in
    // double quotes) are passed over.
    static std::size_t find_closer(std::string_view text, std::size_t i, char opener) {
        int depth = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '{') {
                i = text.find('}', i + 1);
                if (i == std::string_view::npos) return i;
            } else if (opener == '"') {
                if (c == '"') return i;
            } else if (c == '"') {
                i = text.find('"', i + 1);
                if (i == std::string_view::npos) return i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth == 0) return i;
                --depth;
            }
        }
        return std::string_view::npos;
    }

    static bool seen(std::string_view text, const std::vector<term_entry>& terms) {
        return std::any_of(terms.begin(), terms.end(), [&](const term_entry& t) { return t.text == text; });
    }

    void add_word(std::string_view word, std::vector<term_entry>& terms) {
        if (seen(word, terms) || word.size() >= kRankingWordMax || word.find_first_not_of('*') == word.npos) return;
        opened o = open_word(word, true);
        term_entry& t = terms.emplace_back();
        t.text = word;
        t.exact = true;
        t.frequency = o.frequency;
        settle(t, std::move(o.reader));
    }

    std::uint32_t add_group(std::string_view content, char opener, std::vector<term_entry>& terms) {
        if (content.empty() || seen(content, terms)) return 0;
        if (is_word_byte(content[0]) && word_end(content, 0) == content.size()) {
            add_word(content, terms);
            return 0;
        }
        isr_ptr reader;
        std::vector<std::string> words;
        if (opener == '(') {
            if (const std::uint32_t rc = evaluate(content, &reader)) return rc;
        } else {
            reader = phrase(content, &words);
        }
        term_entry& t = terms.emplace_back();
        t.text = content;
        if (reader && !reader->at_end()) {
            // An exact estimate has stood on every location of the term: the
            // pass reads those again instead of walking the term a second
            // time. Otherwise the pass gets a reader of its own.
            std::vector<std::uint32_t> walked;
            t.frequency = idxrank_estimate(*reader, maxloc_, &t.exact, &walked);
            isr_ptr pass_reader;
            if (t.exact) {
                // The query may name the same phrase (phrase_readers).
                if (words.size() >= 2) whole_->phrases.push_back({std::move(words), walked});
                pass_reader = isrp_mem_open(reader->text, std::move(walked));
            } else if (opener == '(') {
                evaluate(content, &pass_reader);
            } else {
                pass_reader = phrase(content);
            }
            isr_close_checked(std::move(reader));
            reader = std::move(pass_reader);
        }
        settle(t, std::move(reader));
        return 0;
    }

    // A term is used when it has a reader and a frequency below maxloc.
    void settle(term_entry& t, isr_ptr reader) {
        if (reader && !reader->at_end() && t.frequency > 0 && t.frequency < maxloc_) {
            t.reader = std::move(reader);
            t.used = true;
        } else {
            isr_close_checked(std::move(reader));
        }
    }

    std::uint32_t evaluate(std::string_view content, isr_ptr* reader) {
        char error[1 + kErrorBuffer] = "?";
        const std::string text(content);
        wx7_index* index = index_;
        qtree_ptr tree = qtree_parse([index](const char* prefix) { return isrpf_wordlist(index, prefix); }, chars_,
                                     text.c_str(), error + 1, kErrorBuffer, nullptr);
        if (!tree) {
            IDX_LOG("idxrank", "CIdxRank ERROR: %s", error);
            return IDX_E_QUERY;
        }
        *reader = qtree_evaluate([index](std::string_view w) { return isrpf_word(index, w); }, chars_, tree->root,
                                 nullptr, QT_MODE_TERM);
        return 0;
    }

    // The words of a quoted term at consecutive locations; null when it
    // holds no word. *words (when given) receives the words when all of
    // them are index words (no wildcard) and the phrase's occurrences are
    // not known yet, else nothing.
    isr_ptr phrase(std::string_view content, std::vector<std::string>* words_out = nullptr) {
        std::vector<std::string_view> text;
        for (std::size_t i = 0; i < content.size();) {
            if (!is_word_byte(content[i])) {
                ++i;
                continue;
            }
            const std::size_t end = word_end(content, i);
            text.push_back(content.substr(i, end - i));
            i = end;
        }
        if (text.empty()) return nullptr;
        const bool plain = std::none_of(text.begin(), text.end(), [](std::string_view w) { return w.find('*') != w.npos; });
        if (plain) {
            read_whole(text);
            if (const std::vector<std::uint32_t>* first = whole_->occurrences(text))
                return isrp_mem_open(text.front(), std::span<const std::uint32_t>(*first));
            if (words_out) words_out->assign(text.begin(), text.end());
        }
        std::vector<isr_ptr> words;
        std::vector<isrand_constraint> constraints;
        for (std::string_view word : text) {
            if (const std::vector<std::uint32_t>* list = whole_->find(word)) {
                words.push_back(isrp_mem_open(word, std::span<const std::uint32_t>(*list)));
            } else {
                opened o = open_word(word, false);
                words.push_back(o.reader ? std::move(o.reader) : isrp_nul_open());
            }
            const int k = static_cast<int>(words.size()) - 1;
            if (k > 0) {
                constraints.push_back({k - 1, k, -1});
                constraints.push_back({k, k - 1, 1});
            }
        }
        return isrand_open({}, std::move(words), std::move(constraints), 0);
    }

    // Reads the lists of a phrase's words whole when the query names the
    // phrase too, and its occurrences when all of them are (whole_lists).
    void read_whole(const std::vector<std::string_view>& words) {
        if (words.size() < 2 || whole_->occurrences(words) ||
            std::none_of(whole_->query_phrases.begin(), whole_->query_phrases.end(), [&](const auto& p) {
                return std::equal(p.begin(), p.end(), words.begin(), words.end());
            }))
            return;
        std::vector<std::uint32_t> counts;
        for (std::string_view w : words) counts.push_back(isrpf_count(index_, w));
        const std::uint64_t rarest = *std::min_element(counts.begin(), counts.end());
        std::vector<const std::vector<std::uint32_t>*> lists;
        for (std::size_t k = 0; k < words.size(); ++k) {
            const std::vector<std::uint32_t>* list = whole_->find(words[k]);
            if (!list && counts[k] <= kWholeMax && counts[k] <= kWholeRatio * rarest &&
                whole_->held + counts[k] <= kWholeTotal) {
                whole_->held += counts[k];
                list = &whole_->lists.emplace(words[k], isrpf_locations(index_, words[k], counts[k])).first->second;
            }
            lists.push_back(list);
        }
        if (std::find(lists.begin(), lists.end(), nullptr) == lists.end())
            whole_->phrases.push_back({{words.begin(), words.end()}, phrase_occurrences(lists)});
    }

    // The reader of a ranking word and its frequency. A word whose count
    // is 0 or not below maxloc gets no reader.
    opened open_word(std::string_view word, bool count) {
        opened o;
        const std::size_t star = word.find('*');
        if (star == word.npos || star < 3) {
            if (!count) {
                o.reader = word.find_first_not_of('*') == word.npos ? isrp_all_open("*") : isrpf_word(index_, word);
                return o;
            }
            o.frequency = isrpf_count(index_, word);
            if (o.frequency > 0 && o.frequency < maxloc_) o.reader = isrpf_word(index_, word);
            return o;
        }
        wx7_index* index = index_;
        const qtree_wildcard found =
            qtree_expand_wildcard([index](const char* prefix) { return isrpf_wordlist(index, prefix); }, chars_, word,
                                  word.substr(0, star), false, maxloc_);
        o.frequency = static_cast<std::uint32_t>(std::min<std::uint64_t>(found.total, 0xFFFFFFFFu));
        if (found.over || found.words.empty()) return o;
        std::vector<isr_ptr> readers;
        for (const auto& w : found.words) readers.push_back(isrpf_word(index_, w.text));
        o.reader = isrp_or_open(word, std::move(readers));
        return o;
    }

    wx7_index* index_;
    const CTYPE8_VECTORS& chars_;
    std::uint32_t maxloc_;
    whole_lists* whole_;
};

bool blank(const char* text) {
    for (; *text; ++text)
        if (*text != ' ' && (*text < '\t' || *text > '\r')) return false;
    return true;
}

}  // namespace

std::uint32_t CIdxRank::Search(wx7_index* index, const char* query, const char* ranking, int sort, std::int32_t first,
                               std::int32_t count) {
    m_pIndex = index;
    m_nMatchedDocs = 0;
    m_nTotalMatches = m_nTotalHits = 0;
    m_usedTerms.clear();
    m_unusedTerms.clear();
    const std::uint32_t maxloc = std::max<std::uint32_t>(index->maxloc, 1);
    auto open_word = [index](std::string_view w) { return isrpf_word(index, w); };

    qtree_ptr tree;
    if (query && !blank(query)) {
        char error[kErrorBuffer];
        tree = qtree_parse([index](const char* prefix) { return isrpf_wordlist(index, prefix); }, m_chars, query,
                           error, kErrorBuffer, nullptr);
        if (!tree) return IDX_E_QUERY;
    }

    // Declared before the readers that read its lists.
    whole_lists whole;
    if (tree) collect_phrases(tree->root, whole.query_phrases);
    std::vector<term_entry> terms;
    term_reader reader(index, m_chars, maxloc, &whole);
    if (const std::uint32_t rc = reader.read(ranking ? ranking : "", terms)) {
        for (term_entry& t : terms) isr_close_checked(std::move(t.reader));
        return rc;
    }

    std::stable_sort(terms.begin(), terms.end(), [](const term_entry& a, const term_entry& b) {
        if (a.used != b.used) return a.used;
        return a.frequency < b.frequency;
    });
    std::vector<idxrank_term> scored;
    for (term_entry& t : terms) {
        (t.used ? m_usedTerms : m_unusedTerms).emplace_back(t.text, t.frequency, t.exact);
        if (t.used)
            scored.push_back({t.text, t.reader.get(), idxrank_weight(maxloc, t.frequency)});
    }

    if (!scored.empty()) {
        idxrank_counts counts;
        if (tree) {
            wx7_isr* ends = nullptr;
            const qtree_phrase_opener open_phrase = [&](const std::vector<std::string_view>& words) {
                return phrase_readers(whole, words);
            };
            isr_ptr documents =
                qtree_evaluate(open_word, m_chars, tree->root, &ends, QT_MODE_DOCUMENT, &open_phrase);
            counts = idxrank_one_pass(documents.get(), nullptr, ends, std::move(scored), maxloc, m_results,
                                      IDXRANK_QUERY_DRIVES);
            isr_close_checked(std::move(documents));
        } else {
            isr_ptr ends = isrpf_word(index, WX7_ENDDOC);
            isr_ptr deleted = isrpf_word(index, WX7_DELETED);
            counts = idxrank_one_pass(nullptr, deleted.get(), ends.get(), std::move(scored), maxloc, m_results,
                                      IDXRANK_TERMS_DRIVE);
            isr_close_checked(std::move(ends));
            isr_close_checked(std::move(deleted));
        }
        m_nMatchedDocs = counts.kept;
        m_nTotalMatches = counts.total_matches;
        m_nTotalHits = counts.total_hits;
    } else if (tree) {
        // No usable term: the query's documents in index order, unranked.
        const std::int64_t from = std::max(first, 0);
        const std::int64_t to = count < 0 || from + count > std::numeric_limits<std::int32_t>::max()
                                    ? std::numeric_limits<std::int64_t>::max()
                                    : from + count;
        isr_ptr all = qtree_evaluate(open_word, m_chars, tree->root, nullptr, QT_MODE_DOCUMENT);
        for (; !all->at_end(); all->next()) ++m_nTotalMatches;
        isr_close_checked(std::move(all));
        isr_ptr documents = qtree_evaluate(open_word, m_chars, tree->root, nullptr, QT_MODE_DOCUMENT);
        for (std::int64_t ordinal = 0; !documents->at_end() && m_nMatchedDocs < IDXRANK_CAPACITY && ordinal < to;
             documents->next(), ++ordinal) {
            if (ordinal >= from) m_results[m_nMatchedDocs++] = {0, documents->loc};
        }
        isr_close_checked(std::move(documents));
    }
    for (term_entry& t : terms) isr_close_checked(std::move(t.reader));

    if (sort == 1) {
        std::sort(m_results, m_results + m_nMatchedDocs, [](const idxrank_result& a, const idxrank_result& b) {
            return a.score != b.score ? a.score > b.score : a.document > b.document;
        });
    }
    IDX_LOG("idxrank", "IdxRank::Search(): m_nMatchedDocs = %d, m_nTotalMatches = %u, m_nTotalHits = %u\r\n",
            m_nMatchedDocs, m_nTotalMatches, m_nTotalHits);
    return m_nMatchedDocs == 0 ? static_cast<std::uint32_t>(plat::ERROR_NO_DATA) : 0;
}
