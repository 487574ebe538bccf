#include "test_readers.h"

#include <algorithm>

namespace querytest {

location_reader::location_reader(std::vector<std::uint32_t> locations, std::string name, int* closes)
    : locations_(std::move(locations)), closes_(closes) {
    isr_set_text(*this, name);
    stand(0);
}

void location_reader::stand(std::size_t i) {
    at_ = std::min(i, locations_.size());
    prev = at_ > 0 ? locations_[at_ - 1] : 0;
    if (at_ == locations_.size()) {
        set_end();
    } else {
        loc = locations_[at_];
    }
}

int location_reader::close_inputs() {
    if (closes_) ++*closes_;
    return 0;
}

int location_reader::skip_to(std::uint32_t target, std::uint32_t limit) {
    std::size_t i = at_;
    while (i < locations_.size() && locations_[i] < target) ++i;
    if (i != at_) stand(i);
    return use_limit && loc > limit ? 0 : 1;
}

void location_reader::next() {
    if (!at_end()) stand(at_ + 1);
}

isr_ptr locations(std::vector<std::uint32_t> l, std::string name, int* closes) {
    return std::make_unique<location_reader>(std::move(l), std::move(name), closes);
}

std::vector<std::uint32_t> drain(wx7_isr& reader) {
    std::vector<std::uint32_t> out;
    for (; !reader.at_end(); reader.next()) out.push_back(reader.loc);
    return out;
}

vocabulary_reader::vocabulary_reader(const std::map<std::string, std::uint32_t>& words, const std::string& prefix)
    : at_(words.lower_bound(prefix)), end_(words.end()) {
    stand();
}

void vocabulary_reader::stand() {
    if (at_ == end_) {
        set_end();
        return;
    }
    isr_set_text(*this, at_->first);
    loc = at_->second;
}

void vocabulary_reader::next_word() {
    if (at_ != end_) ++at_;
    stand();
}

}  // namespace querytest
