// The file agent's string resources. For an installation language other than
// "EN" the companion library "ksd_file<language>" is loaded; when it exports
//   const char* GetLangString(unsigned id)
// its texts replace the built-in ones (ids it does not know keep theirs).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/library.h"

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
    // Loads the companion library of `language` unless it is "EN".
    void load(std::string_view language);
    // Frees the companion library.
    void release();

    std::string get(unsigned id) const;

private:
    using GetLangStringFn = const char* (*)(unsigned);
    std::unique_ptr<plat::Library> library_;
    GetLangStringFn translated_ = nullptr;
};

// Replaces "%1" in a resource text.
std::string format_string(std::string_view text, std::string_view insert);
