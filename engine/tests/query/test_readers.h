// Readers over in-memory data, standing in for index files in tests of the
// parser and the operators.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "isr.h"

namespace querytest {

// Locations of a made-up word, ascending; optionally counts how many times
// it was closed, to check that operators close their inputs. With
// `use_limit` a skip whose landing lies past the limit returns 0.
class location_reader : public wx7_isr {
public:
    explicit location_reader(std::vector<std::uint32_t> locations, std::string name = "w", int* closes = nullptr);

    bool use_limit = false;

    int close_inputs() override;
    int skip_to(std::uint32_t target, std::uint32_t limit) override;
    void next() override;

private:
    void stand(std::size_t i);
    std::vector<std::uint32_t> locations_;
    std::size_t at_ = 0;
    int* closes_;
};

isr_ptr locations(std::vector<std::uint32_t> l, std::string name = "w", int* closes = nullptr);

// Every location a reader yields from where it stands.
std::vector<std::uint32_t> drain(wx7_isr& reader);

// A word list over a vocabulary with counts, from the first word not less
// than the prefix.
class vocabulary_reader : public wx7_isr {
public:
    vocabulary_reader(const std::map<std::string, std::uint32_t>& words, const std::string& prefix);

    void next_word() override;
    int skip_to(std::uint32_t, std::uint32_t) override { return 1; }
    void next() override { next_word(); }

private:
    void stand();
    std::map<std::string, std::uint32_t>::const_iterator at_, end_;
};

}  // namespace querytest
