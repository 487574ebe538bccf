// The bridge's texts; the resource library is "ksd_brlink<language>".
#pragma once

#include <string>
#include <string_view>

#include "ksd_strings.h"

enum BridgeStringId : unsigned {
    IDS_BR_CANNOT_OPEN_TITLE = 420,
    IDS_BR_NO_VIEWER_TEXT = 421,
    IDS_BR_INDEXER_TITLE = 422,
    IDS_BR_OR_SPACE = 423,
    IDS_BR_OR_OPEN = 424,
    IDS_BR_OR_CLOSE = 425,
    IDS_BR_OR_WORD = 427,
    IDS_BR_INVALID_AGENT_TEXT = 428,
    IDS_BR_NO_VIEWER_TITLE = 429,
    IDS_BR_CANNOT_OPEN_TEXT = 430,
    IDS_BR_INVALID_AGENT_TITLE = 431,
    IDS_BR_LOCATION = 432,
    IDS_BR_DEBUG_TITLE = 433,
    IDS_BR_NO_DISPLAY = 434,
};

class BridgeTexts {
public:
    BridgeTexts();

    // Loads the resource library of `language` unless it is "EN" (or
    // empty); false when that library cannot be loaded.
    bool load(std::string_view language) { return strings_.load(language); }
    void release() { strings_.release(); }

    std::string get(BridgeStringId id) const { return strings_.get(id); }

private:
    ModuleStrings strings_;
};
