// The history of the word boxes (Simple and Intermediate pages): the last
// ten texts submitted, most recent first, kept in the "Words0" to "Words9"
// values of the "Gui" key.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class QueryHistory {
public:
    static constexpr std::size_t kMaxEntries = 10;

    // A submitted text goes to the top unless it is empty or already the
    // top entry; the oldest entry falls off beyond ten.
    void Submit(const std::string& text);

    // Reads the ten values; empty or missing ones are skipped.
    void Load();
    // Writes all ten values, missing entries as empty texts.
    void Save() const;

    const std::vector<std::string>& Entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
};
