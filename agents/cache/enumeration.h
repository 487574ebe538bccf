// The agent's walk over the caches: the pages of the cache index file first,
// then the entries of the Linux browsers' caches, one object per page.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "agent_log.h"
#include "browser_caches.h"
#include "duplicate_ring.h"
#include "fat_index.h"
#include "file_types.h"
#include "ksd_agent.h"

// What a FINDHANDLE points at.
struct FindRecord {
    std::uint32_t tag = AGENT_FIND_TAG;
};

struct Enumeration {
    FindRecord record;
    std::string navigatorDir;  // the cache index's directory ("" for none)
    FatWalk fat;
    DuplicateRing ring;        // cache file names handed out lately
    std::vector<BrowserCache> caches;
    std::size_t cache = 0;     // the cache being walked
    std::vector<std::string> names;  // its entry files, in name order
    std::size_t name = 0;      // the next of them
    std::unordered_set<std::string> addresses;  // of the Linux caches' pages handed out
    std::string pending;       // an accepted object not handed out yet (its buffer was too small)
    unsigned broken = 0;       // entries passed over as damaged, for the diagnostics
};

// Opens the cache index of `navigatorDir` (when it has one) and finds the
// Linux browsers' caches.
void enumeration_start(Enumeration& walk, const std::string& navigatorDir);

// Hands out the next object into `object`: 0, 18 when there is none left,
// 122 when the buffer is too small (the needed length is in object->length
// and the same object comes again).
std::uint32_t enumeration_next(Enumeration& walk, OBJECT_HANDLE* object, const TypeSelection& selection,
                               const AgentLog& log);
