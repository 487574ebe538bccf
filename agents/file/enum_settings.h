// What one enumeration of the file agent reads from the settings store: the
// root, the switches, the exclusion list and the extension list. Read once
// at the start of every enumeration, so changes apply to the next one.
#pragma once

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "agent_log.h"

struct EnumerationSettings {
    std::string rootPath;        // file-system path of the root ("" when missing)
    bool computerRoot = false;   // the root stands for every drive
    bool indexAll = false;       // every file type; file-level exclusions ignored
    bool showHidden = false;     // hidden files too
    std::string indexDirs[2];    // "IndexLocation", "SearchLocation": never walked
    std::string attachmentDir;   // the mail client's attachment directory, "" when not used
    std::unordered_set<std::string> exclusions;  // whole file-system paths, never listed or handed out
    std::unordered_set<std::string> inclusions;  // hidden folders walked even while hidden ones are not
    std::unordered_set<std::string> extensions;  // case-folded Windows-1252 extensions to index
};

// Reads the settings of the root `rootKey` of the agent `agentKey`.
EnumerationSettings read_enumeration_settings(const std::string& agentKey, const std::string& rootKey,
                                              const AgentLog& log);


// The parts of those settings the settings page reads too.

// Paths the walk never enters from above, whatever the root: the trash,
// pseudo file systems, the browser caches while the browser-cache agent has
// them, the installation's converter directory and pages.
std::unordered_set<std::string> fixed_exclusions(const AgentLog& log);

// "IndexLocation" and "SearchLocation" as file-system paths ("" when unreadable).
std::array<std::string, 2> index_directories(const AgentLog& log);

// The paths held by the values of a key (one per value), in value order.
std::vector<std::string> paths_of_values(const std::string& key);

// The case-folded Windows-1252 extensions whose "IndexedExtensions" value is 1.
std::unordered_set<std::string> indexed_extensions(const std::string& agentKey);
