// Small real indexes for tests: documents go in through the Idx ingestion
// calls of a build index, which is then swapped in as the searchable one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index.h"
#include "temp_home.h"

namespace querytest {

struct test_document {
    using field_list = std::vector<std::pair<std::string, std::string>>;

    test_document(std::string n, std::string b, field_list f = {}, std::int32_t t = 866376000)
        : name(std::move(n)), body(std::move(b)), fields(std::move(f)), time(t) {}

    std::string name;    // stored as the title of its opaque data
    std::string body;    // words separated by spaces, each at its own location
    field_list fields;   // attribute name and its words
    std::int32_t time;   // seconds since 1970; the default is 15 June 1997, noon UTC
};

// The opaque record of a test document (title = name, handle = "obj:" name).
std::vector<unsigned char> opaque_for(const std::string& name);

// The title stored in an opaque record.
std::string title_of(const unsigned char* opaque, std::size_t length);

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
