// What the file agent's settings page reads from the settings store when it
// opens, and what it writes there when it stores the selection: the root's
// "Path", "Partial", "Exclude" and "Include" values, exactly what the walk
// reads.
#pragma once

#include <string>

#include "agent_log.h"
#include "agent_strings.h"
#include "folder_tree.h"

// Reads the page record of the root key `rootKey` ("" when the agent has no
// root) of the agent `agentKey`. False when something the page needs could
// not be read (message 29); the record then holds what could be.
bool read_page_record(const std::string& agentKey, const std::string& rootKey, const AgentStrings& strings,
                      const AgentLog& log, PageRecord* record);

// The file filter of the content lists: "IndexAll", "ShowHiddenFiles" and
// the indexed extensions.
void read_file_filter(const std::string& agentKey, PageRecord* record);

// "Attachments" is 1.
bool read_attachments(const std::string& agentKey);

// Writes the selection under the root key `*rootKey`; when the agent has no
// root yet and one was chosen, its first root is made and `*rootKey` names
// it. False when a value could not be written or a path cannot be spelled
// in the store (message 28); what could be written is.
bool store_selection(const std::string& agentKey, std::string* rootKey, const StoredSelection& selection,
                     const AgentStrings& strings);
