/*
 * Merges ascending location readers into their union, kept in a binary min-heap by current
 * location so the front reader stands on the union's location. Only the front ever moves, so each
 * move restores order by sifting the root down; the previous location is worked out only when
 * asked and kept until the next move.
 */
#include "isrp_or.h"

#include <algorithm>
#include <utility>

namespace {

class union_reader : public wx7_isr {
public:
    union_reader(std::string_view text, std::vector<isr_ptr> live, std::vector<isr_ptr> aside)
        : heap_(std::move(live)), aside_(std::move(aside)) {
        isr_set_text(*this, text);
        for (std::size_t i = heap_.size() / 2; i-- > 0;) sift_down(i);
        settle();
    }

    int close_inputs() override {
        const int live = isr_close_all(heap_);
        return isr_close_all(aside_) < 0 ? -1 : live;
    }

    int skip_to(std::uint32_t target, std::uint32_t limit) override {
        if (at_end() || loc >= target) return 1;
        // The heap is empty only when settle has already ended the reader, so front() is reached
        // only on a nonempty heap.
        while (heap_.front()->loc < target) {
            if (heap_.front()->skip_to(target, limit) == 0) {
                // The root's children hold the smallest of the other readers; when both lie past
                // the limit the union also has nothing up to it and gives up too, otherwise the
                // front is forced on.
                if (second_smallest() > limit) {
                    sift_down(0);
                    settle();
                    return 0;
                }
                heap_.front()->skip_to(target, ISR_NOLIMIT);
            }
            sift_down(0);
        }
        settle();
        return 1;
    }

    void next() override {
        if (at_end()) return;
        const std::uint32_t current = loc;
        // Every reader on the current location moves, so a location shared by several inputs comes
        // out once.
        while (heap_.front()->loc == current) {
            heap_.front()->next();
            sift_down(0);
        }
        settle();
    }

    std::uint32_t prev_location() override {
        if (prev_known_) return prev;
        prev = 0;
        for (const isr_ptr& r : heap_) {
            const std::uint32_t p = r->prev_location();
            if (!isr_at_end(p) && p > prev) prev = p;
        }
        prev_known_ = true;
        return prev;
    }

private:
    void settle() {
        prev_known_ = false;
        if (heap_.empty() || heap_.front()->at_end()) {
            set_end();
            return;
        }
        loc = heap_.front()->loc;
    }

    std::uint32_t second_smallest() const {
        std::uint32_t s = ISR_END;
        for (std::size_t i = 1; i < 3 && i < heap_.size(); ++i) s = std::min(s, heap_[i]->loc);
        return s;
    }

    void sift_down(std::size_t i) {
        const std::size_t n = heap_.size();
        for (;;) {
            std::size_t smallest = i;
            for (std::size_t c = 2 * i + 1; c <= 2 * i + 2 && c < n; ++c)
                if (heap_[c]->loc < heap_[smallest]->loc) smallest = c;
            if (smallest == i) return;
            std::swap(heap_[i], heap_[smallest]);
            i = smallest;
        }
    }

    std::vector<isr_ptr> heap_;
    std::vector<isr_ptr> aside_;
    bool prev_known_ = false;  // prev holds the inputs' largest previous location
};

}  // namespace

isr_ptr isrp_or_open(std::string_view text, std::vector<isr_ptr> inputs) {
    std::vector<isr_ptr> live, aside;
    for (isr_ptr& r : inputs) {
        if (!r) continue;
        (r->at_end() ? aside : live).push_back(std::move(r));
    }
    if (live.size() != 1) return std::make_unique<union_reader>(text, std::move(live), std::move(aside));
    isr_ptr only = std::move(live.front());
    auto holder = std::make_unique<union_reader>(text, std::vector<isr_ptr>{}, std::move(aside));
    // One live input is returned itself; the holder, with an empty heap, keeps the set-aside
    // readers and the input's earlier attached reader.
    holder->attached = std::move(only->attached);
    only->attached = std::move(holder);
    return only;
}
