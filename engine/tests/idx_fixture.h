// Helpers for tests that drive the engine through its Idx calls: word
// items, stored document data, the settings values, reading back what an
// index holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index.h"
#include "ksd_idx.h"
#include "temp_home.h"

namespace enginetest {

std::vector<IDXWORDITEMSTRUCT> items(const std::vector<std::string>& words);

// A KSDOPAQUEDATA record with the given areas (title to text 0-terminated).
std::vector<unsigned char> opaque(const std::string& title, const std::string& location = "loc",
                                  std::uint32_t agent = 0, const std::string& subject = "",
                                  const std::string& author = "", const std::string& text = "",
                                  const std::string& handle = "handle");

const KSDOPAQUEDATA* as_opaque(const std::vector<unsigned char>& record);

// Local noon of a day number (days since 1970): the same date in every time zone.
std::int32_t noon_of_day(int day);

// Points IndexLocation and SearchLocation at two directories.
void set_locations(const std::string& index_dir, const std::string& search_dir);
std::string location(const char* name);

// Adds one document: start, a title attribute, the words, end. Returns the
// result of IdxDocumentEnd (0 when an earlier call failed).
int add_document(void* handle, const std::string& title, const std::vector<std::string>& words,
                 std::int32_t time = 86400 * 365);

// Every location of a word in every tier of an open index, ascending.
std::vector<std::uint32_t> postings(const wx7_index* index, const std::string& word);

// The words of every tier in use, with their locations, merged.
std::vector<std::pair<std::string, std::vector<std::uint32_t>>> all_words(const wx7_index* index);

// An index directory in the test's scratch space with the settings pointing
// at it (IndexLocation) and at a second one (SearchLocation).
struct Directories {
    testsupport::TempHome home;
    std::string build = home.path("build");
    std::string search = home.path("search");
    Directories();
};

}  // namespace enginetest
