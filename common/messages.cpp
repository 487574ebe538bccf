// The library's own string resources: texts shown when the log cannot be
// written (1-15), by the agent loader (16-21), and when there are no
// settings yet (22).
#include "messages.h"

#include <iterator>

namespace {

const char* const kTexts[] = {
    "",
    "An unspecified error occurred",
    "The file could not be located",
    "All or part of the path is invalid",
    "The permitted number of open files was exceeded",
    "The file could not be accessed",
    "There was an attempt ot use and invalid file handle",
    "The current working directory cannot be removed",
    "There are no more directory entries",
    "There was an error trying to set the file pointer",
    "There was a hardware error",
    "SHARE.EXE was not loaded, or a shared region was locked",
    "SHARE.EXE was not loaded, or a shared region was locked",
    "The disk is full",
    "The end of the file was reached",
    "Error writting to %1!s!.\n%2!s!.",
    "Could not load agent %s.\n%s",
    "Could not load agent %s.\n%s",
    "Could not read registry settings for agent %s.",
    "Could not load agent %s.\nThe agent could not initialize itself.",
    "Could not free the library for agent %s.\n%s",
    "Could not unload the agent %s.\nThe agent could not de-initialize itself.\n%s",
    "Orvane Search has no settings yet. Choose the folders to index with ksd_setup (for example: ksd_setup "
    "~/Documents), then build the index with ksd_tamber -safull.",
};

}  // namespace

const char* BuiltinCommonString(unsigned id) { return id < std::size(kTexts) ? kTexts[id] : ""; }
