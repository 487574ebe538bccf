// What one enumeration of the file agent reads from the settings store: the
// root, the switches, the exclusion list and the extension list. Read once
// at the start of every enumeration, so changes apply to the next one.
#pragma once

#include <string>
#include <unordered_set>

#include "agent_log.h"

struct EnumerationSettings {
    std::string rootPath;        // file-system path of the root ("" when missing)
    bool computerRoot = false;   // the root stands for every drive
    bool indexAll = false;       // every file type; file-level exclusions ignored
    bool showHidden = false;     // hidden files too
    std::string indexDirs[2];    // "IndexLocation", "SearchLocation": never walked
    std::string attachmentDir;   // the mail client's attachment directory, "" when not used
    std::unordered_set<std::string> exclusions;  // whole file-system paths, never listed or handed out
    std::unordered_set<std::string> extensions;  // case-folded Windows-1252 extensions to index
};

// Reads the settings of the root `rootKey` of the agent `agentKey`.
EnumerationSettings read_enumeration_settings(const std::string& agentKey, const std::string& rootKey,
                                              const AgentLog& log);

