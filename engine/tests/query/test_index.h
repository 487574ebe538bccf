// Small real indexes for tests: documents go in through the Idx ingestion
// calls of a build index, which is then swapped in as the searchable one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "index.h"
#include "temp_home.h"
#include "test_documents.h"

namespace querytest {

class test_index {
public:
    // A fresh data home with the two index directories in the settings.
    test_index();
    ~test_index();

    const std::string& build_dir() const { return build_; }
    const std::string& search_dir() const { return search_; }
    const testsupport::TempHome& home() const { return home_; }

    // Builds a new index of the documents in the build directory and, unless
    // told otherwise, makes it the searchable one.
    void build(const std::vector<test_document>& documents, bool make_searchable = true);

    // The same with the documents in batches: the build index is closed
    // after each batch, which flushes it into a tier of its own (unless a
    // merge of tiers is due), and opened again for the next.
    void build_batches(const std::vector<std::vector<test_document>>& batches, bool make_searchable = true);

    // The searchable index, opened directly (for the readers).
    wx7_index* index();

    // The name of the document that contains a location of the searchable index.
    std::string document_at(std::uint32_t location);

private:
    testsupport::TempHome home_;
    std::string build_;
    std::string search_;
    std::unique_ptr<wx7_index> index_;
};

}  // namespace querytest
