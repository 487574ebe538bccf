// The file agent's walk of one root: the work list of directories, the files
// of the directory being handed out, and the enumeration handle record.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agent_log.h"
#include "enum_settings.h"
#include "ksd_agent.h"
#include "agent_strings.h"

// What a FINDHANDLE points at.
struct FindRecord {
    std::uint32_t position = 0;  // next entry of the file list to hand out
    std::uint32_t tag = AGENT_FIND_TAG;
};

struct Enumeration {
    FindRecord record;
    EnumerationSettings settings;
    std::string noExtension;                         // the extension key of names without "."
    std::vector<std::string> work;                   // directories still to list; taken from the tail
    std::vector<std::string> files;                  // indexable files of the directory being handed out
    std::set<std::pair<dev_t, ino_t>> seen;          // directories queued or listed, by identity
};

// Seeds the work list from the root (and the attachment directory). 0, or 3
// (path not found) when the root cannot be reached.
std::uint32_t enumeration_start(Enumeration& walk, const AgentStrings& strings, const AgentLog& log);

// Hands out the next file into `object`: 0, 18 when there is none left, 122
// when the buffer is too small (the needed length is in object->length and
// the same file comes again).
std::uint32_t enumeration_next(Enumeration& walk, OBJECT_HANDLE* object, const AgentLog& log);
