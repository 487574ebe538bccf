// The file agent's string resources; the companion library is
// "ksd_file<language>".
#pragma once

#include <string>
#include <string_view>

#include "ksd_strings.h"

enum AgentStringId : unsigned {
    STR_NOTHING_TO_DELETE = 3,
    STR_TITLE = 10,
    STR_AUTHOR = 11,
    STR_INACCESSIBLE = 13,  // "%1" = the root path
    STR_NO_EXTENSION = 14,
    STR_REMOVE_TYPE_QUESTION = 15,
    STR_EXTENSION_PREFIX = 16,  // of the File Types dialog's static 3042
    STR_TYPE_LISTED = 17,
    STR_TYPE_EMPTY = 18,
    STR_TYPE_WILDCARD = 19,
    STR_ROOT_INACCESSIBLE = 24,  // "%1" = the root path
    STR_STORE_FAILED = 28,
    STR_READ_FAILED = 29,
    STR_TREE_FAILED = 30,
    STR_NOT_SUPPORTED = 33,
    STR_NOTE = 39,
    STR_REMOVE_TYPE = 40,
    STR_ROOT_NAME = 44,
    STR_LOCATION = 45,
    STR_KEYWORDS = 46,
    STR_COMMENTS = 47,
    STR_TEMPLATE = 48,
    STR_SUBJECT = 49,
    STR_TYPE_NAME = 50,
    STR_EXTENSION = 52,
    STR_UNKNOWN_TYPE = 53,  // "%1" = the extension; a type the MIME database does not know
};

class AgentStrings {
public:
    AgentStrings();

    // Loads the companion library of `language` unless it is "EN"; without
    // it the built-in texts serve.
    void load(std::string_view language) { strings_.load(language); }
    // Frees the companion library.
    void release() { strings_.release(); }

    std::string get(unsigned id) const { return strings_.get(id); }

private:
    ModuleStrings strings_;
};

// Replaces "%1" in a resource text.
std::string format_string(std::string_view text, std::string_view insert);
