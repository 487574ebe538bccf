// The file agent's string resources; the companion library is
// "ksd_file<language>".
#pragma once

#include <string>
#include <string_view>

#include "ksd_strings.h"

enum AgentStringId : unsigned {
    STR_TITLE = 10,
    STR_AUTHOR = 11,
    STR_INACCESSIBLE = 13,  // "%1" = the root path
    STR_NO_EXTENSION = 14,
    STR_ROOT_NAME = 44,
    STR_LOCATION = 45,
    STR_KEYWORDS = 46,
    STR_COMMENTS = 47,
    STR_TEMPLATE = 48,
    STR_SUBJECT = 49,
    STR_TYPE_NAME = 50,
    STR_EXTENSION = 52,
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
