#include "tamber_texts.h"

#include "tamber_resources.h"

namespace {

const char* builtin(unsigned id) {
    switch (id) {
        case IDS_ABOUT_MENU: return "&About %s";
        case IDS_SEARCHING: return "searching";
        case IDS_TAB_SCHEDULE: return "Schedule";
        case IDS_INDEX_NOW: return "&Index Now";
        case IDS_STOP_INDEXING: return "Stop &Indexing";
        case IDS_TAB_GENERAL: return "General";
        case IDS_SUNDAY: return "Sunday";
        case IDS_SUNDAY + 1: return "Monday";
        case IDS_SUNDAY + 2: return "Tuesday";
        case IDS_SUNDAY + 3: return "Wednesday";
        case IDS_SUNDAY + 4: return "Thursday";
        case IDS_SUNDAY + 5: return "Friday";
        case IDS_SUNDAY + 6: return "Saturday";
        case IDS_LAST_INDEX: return "Last index: ";
        case IDS_ELLIPSIS: return " ... ";
        case IDS_CONFIG_TITLE: return "Orvane Personal 97 Indexer Configuration";
        case IDS_ABOUT_TITLE: return "About %s";
        case IDS_BUILD: return "Build %d";
        case IDS_BAD_MINUTE:
            return "The value entered is not valid.\n\nAn accepted value for minute is between 0 and 59\n\nTo select "
                   "appropriate values, click on the arrows.";
        case IDS_VERSION: return "%s";
        case IDS_BAD_TIME:
            return "The value entered is not valid.\n\nAn accepted value for time takes the form hh:mm am/pm (for "
                   "example 01:00 PM).";
        case IDS_NEVER: return "Never.";
        case IDS_BAD_DAY:
            return "The value entered is not valid.\n\nAn accepted value for day is between 1 and 31.\n\nTo select "
                   "appropriate values, click on the arrows.";
        case IDS_MINUTES_AFTER_STARTUP: return "%d minutes after startup.";
        case IDS_STOP_TITLE: return "Note on stopping index progress";
        case IDS_STOP_TEXT:
            return "The new index is not complete yet.\n\nDiscard: throw the new index away and keep searching the "
                   "current one.\nUse: search the new index with what it holds so far.\nContinue: go on indexing.";
        case IDS_COMPLETED_TITLE: return "Index Completed";
        case IDS_RUN_FAILED:
            return "The new index could not be built, so the index you search is unchanged.\n\nThe indexer's log "
                   "file (ksd_tamber.LOG in the log folder of the data home) tells why; switch on \"tamber/index\" in "
                   "the Debug Logging dialog (Configure with the Ctrl key held) for more detail.";
        case IDS_SOURCE_UNREACHABLE:
            return "The new index was not built: the information source\n%s\ncannot be reached. It may be a folder "
                   "that is missing, or on a disk or network share that is not mounted.\n\nThe index you search is "
                   "unchanged. Index again once it is back, or take it out of the folders to index (ksd_setup "
                   "--remove).";
        case IDS_HELP_FAILED:
            return "The help page could not be opened:\n%s\n\nOpening it needs a web browser and the xdg-open "
                   "program (package xdg-utils).";
        case IDS_INVALID_DATE: return "Invalid DateTime";
        case IDS_ABOUT_NOTICE: return "Copyright \xA9 1997 Kestrel Systems. All rights reserved.";
        case IDS_ABOUT_CREDIT:
            return "Document conversion by the Orvane conversion kit, with poppler, libzip, GMime and libmagic.";
        case IDS_EXIT_QUESTION:
            return "Exiting the indexer will prevent the scheduled index running at future times.\nTo run "
                   "scheduled indexing, the indexer must be active on your desktop.\nAre you sure you still want "
                   "to exit? ";
        case IDS_APP_TITLE: return TAMBER_APP_TITLE;
    }
    return "";
}

}  // namespace

TamberTexts::TamberTexts(std::string_view language) : strings_("ksd_tamber", builtin) { strings_.load(language); }
