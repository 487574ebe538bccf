/*
 * Walks the locations from 1 that its input reader does not yield, keeping the input at or just
 * past the current candidate so each move only steps over runs the input holds.
 */
#include "isr_not.h"

namespace {

class complement_reader : public wx7_isr {
public:
    explicit complement_reader(isr_ptr input) : input_(std::move(input)) { settle(1); }

    int close_inputs() override { return isr_close(std::move(input_)); }

    int skip_to(std::uint32_t target, std::uint32_t limit) override {
        if (at_end() || loc >= target) return 1;
        if (input_->skip_to(target, limit) == 0) {
            // The input has nothing from target up to limit.
            if (target > limit) return 0;
            // Standing on target here leaves the input behind; the next settle skips it up again
            // before comparing.
            stand(target);
            return 1;
        }
        settle(target);
        return 1;
    }

    void next() override {
        if (!at_end()) settle(loc + 1);
    }

private:
    // Stands on the first location from candidate that the input lacks.
    void settle(std::uint32_t candidate) {
        if (isr_at_end(candidate)) {
            set_end();
            return;
        }
        input_->skip_to(candidate, ISR_NOLIMIT);
        // Each input location equal to the candidate rules it out: input 3, 4, 5, 8 from candidate
        // 3 ends on 6.
        while (!isr_at_end(candidate) && input_->loc == candidate) {
            ++candidate;
            input_->next();
        }
        stand(candidate);
    }

    void stand(std::uint32_t location) {
        if (!at_end()) prev = loc;
        loc = location;
        if (at_end()) set_end();
    }

    isr_ptr input_;
};

}  // namespace

isr_ptr isr_not_open(isr_ptr input) { return std::make_unique<complement_reader>(std::move(input)); }
