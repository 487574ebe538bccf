/*
 * Merges several word-list readers, each standing on a word with its count in loc, into one list
 * that stands on the smallest current word with the counts of all readers on it added.
 */
#include "isrp_sum.h"

#include <algorithm>
#include <string>

namespace {

// Counts saturate below the exhausted value.
constexpr std::uint64_t kCountMax = 0xFFFFFFFEu;

class sum_reader : public wx7_isr {
public:
    sum_reader(std::vector<isr_ptr> live, std::vector<isr_ptr> aside)
        : live_(std::move(live)), aside_(std::move(aside)) {
        settle();
    }

    int close_inputs() override {
        const int live = isr_close_all(live_);
        return isr_close_all(aside_) < 0 ? -1 : live;
    }

    void next_word() override {
        if (at_end()) return;
        const std::string current = text;
        for (isr_ptr& r : live_)
            if (!r->text.empty() && r->text == current) r->next_word();
        settle();
    }
    int skip_to(std::uint32_t, std::uint32_t) override { return 1; }
    void next() override { next_word(); }

private:
    // Stands on the smallest current word with the total of its counts.
    void settle() {
        const std::string* smallest = nullptr;
        for (const isr_ptr& r : live_)
            if (!r->text.empty() && (!smallest || r->text < *smallest)) smallest = &r->text;
        if (!smallest) {
            set_end();
            return;
        }
        std::uint64_t total = 0;
        for (const isr_ptr& r : live_)
            if (r->text == *smallest) total = std::min(total + r->loc, kCountMax);
        isr_set_text(*this, *smallest);
        loc = static_cast<std::uint32_t>(total);
    }

    std::vector<isr_ptr> live_;
    std::vector<isr_ptr> aside_;
};

}  // namespace

isr_ptr isrp_sum_open(std::vector<isr_ptr> lists) {
    std::vector<isr_ptr> live, aside;
    for (isr_ptr& r : lists) {
        if (!r) continue;
        (r->text.empty() ? aside : live).push_back(std::move(r));
    }
    return std::make_unique<sum_reader>(std::move(live), std::move(aside));
}
