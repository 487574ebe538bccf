#include "ISRP_NUL.h"

namespace {

class null_reader : public wx7_isr {
public:
    int skip_to(std::uint32_t, std::uint32_t) override { return 1; }
    void next() override {}
};

class all_reader : public wx7_isr {
public:
    explicit all_reader(std::string_view text) {
        isr_set_text(*this, text);
        loc = 1;
    }
    int skip_to(std::uint32_t target, std::uint32_t) override {
        if (!at_end() && loc < target) stand(target);
        return 1;
    }
    void next() override {
        if (!at_end()) stand(loc + 1);
    }
    std::uint32_t prev_location() override { return at_end() ? prev : loc - 1; }

private:
    void stand(std::uint32_t location) {
        prev = location - 1;
        loc = location;
        if (at_end()) set_end();
    }
};

}  // namespace

isr_ptr isrp_nul_open() { return std::make_unique<null_reader>(); }

isr_ptr isrp_all_open(std::string_view text) { return std::make_unique<all_reader>(text); }
