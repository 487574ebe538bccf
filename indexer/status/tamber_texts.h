// The indexer window's texts, by their resource numbers; the resource
// library is "ksd_tamber<language>". Texts are Windows-1252.
#pragma once

#include <string>
#include <string_view>

#include "ksd_strings.h"

enum TamberStringId : unsigned {
    IDS_ABOUT_MENU = 101,        // "&About %s" (system menu item, with the title)
    IDS_SEARCHING = 117,         // current item before the first object
    IDS_TAB_SCHEDULE = 119,
    IDS_INDEX_NOW = 120,
    IDS_STOP_INDEXING = 121,
    IDS_TAB_GENERAL = 122,
    IDS_SUNDAY = 123,            // 123-129: Sunday ... Saturday
    IDS_LAST_INDEX = 130,        // tray tip, followed by the finish date and time
    IDS_ELLIPSIS = 131,          // middle of a shortened current item
    IDS_CONFIG_TITLE = 134,
    IDS_ABOUT_TITLE = 139,       // "About %s"
    IDS_BUILD = 140,             // "Build %d"
    IDS_BAD_MINUTE = 141,
    IDS_VERSION = 142,           // "%s"
    IDS_BAD_TIME = 143,
    IDS_NEVER = 144,
    IDS_BAD_DAY = 145,
    IDS_MINUTES_AFTER_STARTUP = 146,  // "%d minutes after startup."
    // Texts of this port's own windows and messages.
    IDS_STOP_TITLE = 150,        // the stop dialog's title
    IDS_STOP_TEXT = 151,
    IDS_COMPLETED_TITLE = 152,   // the completion window's title
    IDS_RUN_FAILED = 153,        // a run that could not build its index
    IDS_HELP_FAILED = 154,       // "%s": the page that could not be opened
    IDS_INVALID_DATE = 155,      // a next run that is not a time
    IDS_ABOUT_NOTICE = 156,      // the about box's two fixed lines
    IDS_ABOUT_CREDIT = 157,
    IDS_SOURCE_UNREACHABLE = 158,  // "%s": a root that could not be reached
    IDS_EXIT_QUESTION = 59149,
    IDS_APP_TITLE = 59150,
};

class TamberTexts {
public:
    explicit TamberTexts(std::string_view language);
    std::string get(unsigned id) const { return strings_.get(id); }

private:
    ModuleStrings strings_;
};
