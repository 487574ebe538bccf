// Building a searchable index for tests through the engine's
// ingestion calls, as the indexer does: every document with its stored data,
// its title as an attribute, its body words and the agent tag ("ksda").
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct IndexDocument {
    std::uint32_t agentType = 0;
    std::string handle;  // object handle data; a 0 byte is added
    std::string title;
    std::string subject;
    std::string author;
    std::string location;
    std::string text;   // the stored summary
    std::string body;   // words separated by blanks; the title's words are indexed too
    std::int32_t time = 0;  // seconds since 1970; 0 for now
};

// Points the settings at <dir>/build and <dir>/search, indexes the documents
// and makes the index the searchable one. False when the engine refused.
bool BuildIndex(const std::string& dir, const std::vector<IndexDocument>& documents);

// The directory of the searchable index, as the settings name it.
std::filesystem::path SearchableIndexDir();

// Damages done to an index directory: a postings file removed, the
// parameter file overwritten with garbage, the postings files or the data
// records cut to half their size.
enum class Damage { missingIndexFile, garbageParameterFile, truncatedPostings, truncatedRecords };
inline constexpr Damage kDamages[] = {Damage::missingIndexFile, Damage::garbageParameterFile,
                                      Damage::truncatedPostings};
void Spoil(const std::filesystem::path& dir, Damage damage);

}  // namespace testsupport
