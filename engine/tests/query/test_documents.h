// Documents for test indexes, handed to a build index through the Idx
// ingestion calls; used by the tests and by their helper programs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// Adds a document to an open build index: false when a call failed.
bool add_document(void* handle, const test_document& document);

}  // namespace querytest
