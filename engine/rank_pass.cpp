#include "rank_pass.h"

#include <limits>

#include "IDX.h"
#include "rank_estimate.h"

namespace {

constexpr std::int32_t kBoundEntries = 20;
constexpr std::int32_t kNoBound = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kNone = 0;

class pass {
public:
    // The terms in ascending weight; W2, the weight of the second-highest
    // term (one term: its weight + 1, so that none gets the proximity
    // bonus); bound[k], the most a document scores from terms 0 to k alone.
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
        for (std::size_t k = 0; k < n; ++k) searched_.push_back(k);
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
                    if (!results_.full()) results_.add({0, e});
                    continue;
                }
                offer({score, e});
            }
            counts_.kept = results_.kept();
            return counts_;
        }
        while (!searched_.empty()) {
            const std::uint32_t first = terms_[searched_.front()].reader->loc;
            if (isr_at_end(first)) break;
            ends->skip_to(first, ISR_NOLIMIT);
            if (ends->at_end()) break;
            const std::uint32_t e = ends->loc;
            const std::uint32_t s = ends->prev_location() + 1;
            prune_early(e);
            const std::int32_t score = score_document(s, e);
            if (score == 0 || idxrank_deleted(deleted, s, e)) continue;
            ++counts_.total_matches;
            offer({score, e});
            if (searched_.empty()) {
                IDX_LOG("idxrank", "OnePass(): giving up search 2\r\n");
                give_up(e);
            }
        }
        counts_.kept = results_.kept();
        return counts_;
    }

private:
    // The terms still searched, as a heap with the term standing on the
    // smallest location on top.
    bool later(std::size_t a, std::size_t b) const { return terms_[a].reader->loc > terms_[b].reader->loc; }
    void reheap() {
        std::make_heap(searched_.begin(), searched_.end(), [this](std::size_t a, std::size_t b) { return later(a, b); });
    }
    // Restores the heap after the top term moved.
    void sift_top() {
        auto order = [this](std::size_t a, std::size_t b) { return later(a, b); };
        std::pop_heap(searched_.begin(), searched_.end(), order);
        std::push_heap(searched_.begin(), searched_.end(), order);
    }

    // Scores the hit the term stands on in document [s, e], with the
    // proximity bonus between hits of the strongest terms, and moves the
    // term past the document.
    std::int32_t hit(idxrank_term& t, std::uint32_t s, std::uint32_t e, std::uint32_t* first_strong) {
        const std::uint32_t h = t.reader->loc;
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
        return idxrank_score_hit(t, s, e, score, &counts_.total_hits);
    }

    std::int32_t score_document(std::uint32_t s, std::uint32_t e) {
        std::int32_t score = 0;
        std::uint32_t first_strong = kNone;
        while (!searched_.empty()) {
            idxrank_term& t = terms_[searched_.front()];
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
            if (results_.full() && bound(k) + score <= results_.lowest()) break;
            idxrank_term& t = terms_[k];
            if (t.reader->at_end() || t.reader->loc < s) t.reader->skip_to(s, ISR_NOLIMIT);
            if (!t.reader->at_end() && t.reader->loc <= e) score += hit(t, s, e, &first_strong);
        }
        return score;
    }

    std::int32_t bound(std::size_t k) const { return bounds_[std::min(k, bounds_.size() - 1)]; }

    [[gnu::always_inline]] void offer(idxrank_result r) {
        if (results_.offer(r) && first_active_ < terms_.size() && results_.lowest() >= bound(first_active_))
            take_out(first_active_ + 1, r.document);
    }

    // Takes the terms below `end` out of the candidate search.
    void take_out(std::size_t end, std::uint32_t location) {
        for (; first_active_ < end; ++first_active_) {
            idxrank_term& t = terms_[first_active_];
            IDX_LOG("idxrank", "OnePass(): lowscore: %*.*s %ld (%ld %ld)\r\n", static_cast<int>(t.text.size()),
                    static_cast<int>(t.text.size()), t.text.c_str(), static_cast<long>(t.weight),
                    static_cast<long>(location), static_cast<long>(maxloc_));
            if (t.weight >= w2_ && first_active_ < bounds_.size() - 1) bounds_[first_active_] += 80 * w2_;
            searched_.erase(std::find(searched_.begin(), searched_.end(), first_active_));
        }
        reheap();
    }

    // Once past 1/32 of the index: terms that cannot lift a document above
    // more than 12 of the results held stop finding candidates.
    void prune_early(std::uint32_t e) {
        if (early_done_ || e <= maxloc_ / 32) return;
        early_done_ = true;
        std::vector<std::int32_t> scores;
        for (const idxrank_result& r : results_) scores.push_back(r.score);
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
        counts_.total_matches = idxrank_clamp_count(counts_.total_matches * r);
        counts_.total_hits = idxrank_clamp_count(counts_.total_hits * r);
        searched_.clear();
    }

    std::vector<idxrank_term> terms_;
    std::uint32_t maxloc_;
    idxrank_heap results_;
    std::int32_t w2_ = 0;
    std::vector<std::int32_t> bounds_;
    std::vector<std::size_t> searched_;
    std::size_t first_active_ = 0;  // terms below it are out of the candidate search
    bool early_done_ = false;
    idxrank_counts counts_;
};

}  // namespace

namespace {

// The log scale: 16 x log2(x) with the fraction read linearly from the four
// bits below the top bit. L(1) = 0, L(2) = 16, L(3) = 24, L(1024) = 160.
std::int32_t log_scale(std::uint32_t x) {
    if (x == 0) return 0;
    int e = 31;
    while (!(x >> e)) --e;
    const std::uint32_t mantissa = e >= 4 ? (x >> (e - 4)) & 15u : (x << (4 - e)) & 15u;
    return 16 * e + static_cast<std::int32_t>(mantissa);
}

}  // namespace

std::int32_t idxrank_weight(std::uint32_t maxloc, std::uint32_t frequency) {
    return std::max(1, log_scale(maxloc) - log_scale(frequency));
}

idxrank_counts idxrank_one_pass(wx7_isr* documents, wx7_isr* deleted, wx7_isr* ends, std::vector<idxrank_term> terms,
                                std::uint32_t maxloc, idxrank_result* results, int mode) {
    if (terms.empty()) return {};
    return pass(std::move(terms), maxloc, results).run(documents, deleted, ends, mode);
}
