// The browser-cache agent's string resources; the companion library is
// "ksd_nsc<language>".
#pragma once

#include "ksd_strings.h"

enum CacheStringId : unsigned {
    STR_LOCATION = 4,
    STR_TITLE = 6,
    STR_BAD_BROWSER = 7,
    STR_BAD_CACHE = 9,
    STR_TYPE_NAME = 11,
    STR_BROWSER_LABEL = 12,
    STR_CACHE_LABEL = 13,
    STR_TYPES_LABEL = 14,
};

// The agent's string table, with the built-in English texts.
ModuleStrings cache_strings();
