// What the file agent reports about a file: its date and its attributes,
// from the document's summary information when it has one, otherwise from
// its name, path and owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_object.h"
#include "agent_strings.h"

// The last-write time in seconds since 1970 (UTC); 0 when it is unknown or
// its local year lies outside 1971-2036.
std::int32_t file_date(const FileObject& file);

// The attribute texts in buffer order (name, value, name, value ...).
// `readSummary`: take summary information from compound files. May throw
// std::bad_alloc.
std::vector<std::string> file_attributes(const FileObject& file, const AgentStrings& strings, bool readSummary);

// The names the agent reports, in their fixed order.
std::vector<std::string> attribute_names(const AgentStrings& strings);
