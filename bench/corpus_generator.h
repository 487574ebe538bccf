// A synthetic document corpus for the engine's benchmarks: words drawn from
// a Zipf distribution over a fixed vocabulary, documents with a title, an
// author and a body, fed to the engine through the Idx calls as the indexer
// feeds them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ksd_idx.h"

namespace corpus {

struct Options {
    std::uint64_t seed = 1;
    std::uint32_t vocabulary = 100000;     // distinct words
    std::uint32_t body_words = 300;        // words per document body
    double zipf_exponent = 1.0;
    std::uint32_t capitalised_percent = 8;  // occurrences written with a capital
    std::int32_t first_day = 9000;          // dates spread over `days` days from here
    std::int32_t days = 3000;
};

struct Document {
    std::vector<std::string> title;
    std::vector<std::string> author;
    std::vector<std::string> body;
    std::int32_t time = 0;   // seconds since 1970
    std::string location;    // a file path
};

class Generator {
public:
    explicit Generator(const Options& options = {});

    // Fills the next document of the sequence (deterministic for a seed).
    void next(Document* doc);

    // The vocabulary word of a rank (0 is the most frequent).
    const std::string& word(std::uint32_t rank) const { return vocabulary_[rank]; }
    std::uint32_t vocabulary_size() const { return static_cast<std::uint32_t>(vocabulary_.size()); }

    // A rank drawn from the Zipf distribution.
    std::uint32_t draw();

private:
    std::string occurrence(std::uint32_t rank);

    Options options_;
    std::mt19937_64 random_;
    std::vector<std::string> vocabulary_;
    std::vector<double> cumulative_;  // of the Zipf weights, normalised to 1
    std::uint64_t documents_ = 0;
};

// A document made ready for the engine: its stored record and its word
// items (an attribute's items twice: the attribute call folds its own).
struct Prepared {
    struct Attribute {
        const char* name;
        std::vector<IDXWORDITEMSTRUCT> items;
        std::vector<IDXWORDITEMSTRUCT> text;
    };
    std::string record;
    std::int32_t time = 0;
    std::vector<Attribute> attributes;
    std::vector<IDXWORDITEMSTRUCT> body;
    long words = 0;  // items handed over by feed
};

void prepare(const Document& doc, Prepared* out);

// Hands a prepared document to an open build index as the indexer does:
// start, the attributes title, author and "ksda" (each also as plain text),
// the body in calls of at most 128 words, end. Returns the number of word
// items handed over, or -1 when a call failed.
long feed(void* handle, Prepared* doc);

// Both in one.
long add_document(void* handle, const Document& doc);

// Points the settings at <dir>/build and <dir>/search, builds an index of
// the first `documents` documents of the default sequence there and makes
// it the searchable one. False when the engine refused.
bool build_searchable_index(const std::string& dir, long documents);

}  // namespace corpus
