/*
 * Reads an ascending array of locations in memory, borrowed through a span or owned in a vector,
 * with the current element's index as its cursor.
 */
#include "isrp_mem.h"

#include <algorithm>

namespace {

class mem_reader : public wx7_isr {
public:
    mem_reader(std::string_view text, std::span<const std::uint32_t> locations, std::vector<std::uint32_t> kept = {})
        : kept_(std::move(kept)), locations_(kept_.empty() ? locations : std::span<const std::uint32_t>(kept_)) {
        isr_set_text(*this, text);
        stand(0);
    }

    // Galloping: a few steps for a near target, a bisection for a far one.
    int skip_to(std::uint32_t target, std::uint32_t) override {
        if (at_end() || loc >= target) return 1;
        std::size_t lo = at_ + 1, step = 1;
        // Every index below lo holds a location below target, and the step doubles while that
        // still holds.
        while (lo + step < locations_.size() && locations_[lo + step - 1] < target) {
            lo += step;
            step *= 2;
        }
        const std::size_t hi = std::min(lo + step, locations_.size());
        const auto begin = locations_.begin();
        // For 2, 5, 9, 14, 20, 30, 41 standing on 2 with target 25, lo goes 1, 2, 4 and the search
        // over indexes 4 to 6 stands on 30; the limit is ignored.
        stand(static_cast<std::size_t>(std::lower_bound(begin + static_cast<std::ptrdiff_t>(lo),
                                                        begin + static_cast<std::ptrdiff_t>(hi), target) -
                                       begin));
        return 1;
    }

    void next() override {
        if (!at_end()) stand(at_ + 1);
    }

private:
    void stand(std::size_t i) {
        at_ = i;
        prev = i > 0 ? locations_[i - 1] : 0;
        if (i < locations_.size()) {
            loc = locations_[i];
        } else {
            set_end();
        }
    }

    std::vector<std::uint32_t> kept_;
    std::span<const std::uint32_t> locations_;
    std::size_t at_ = 0;
};

}  // namespace

isr_ptr isrp_mem_open(std::string_view text, std::span<const std::uint32_t> locations) {
    return std::make_unique<mem_reader>(text, locations);
}

isr_ptr isrp_mem_open(std::string_view text, std::vector<std::uint32_t> locations) {
    return std::make_unique<mem_reader>(text, std::span<const std::uint32_t>(), std::move(locations));
}
