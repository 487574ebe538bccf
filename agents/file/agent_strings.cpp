#include "agent_strings.h"

namespace {

const char* builtin(unsigned id) {
    switch (id) {
        case STR_TITLE: return "title";
        case STR_AUTHOR: return "author";
        case STR_INACCESSIBLE: return "The Information Source '%1' is Inaccessible.";
        case STR_NO_EXTENSION: return " No Extension";
        case STR_ROOT_NAME: return "Document Store";
        case STR_LOCATION: return "location";
        case STR_KEYWORDS: return "keywords";
        case STR_COMMENTS: return "comments";
        case STR_TEMPLATE: return "template";
        case STR_SUBJECT: return "subject";
        case STR_TYPE_NAME: return "Documents";
        case STR_EXTENSION: return "extension";
        default: return "";
    }
}

}  // namespace

AgentStrings::AgentStrings() : strings_("ksd_file", builtin) {}

std::string format_string(std::string_view text, std::string_view insert) {
    std::string result(text);
    const std::size_t at = result.find("%1");
    if (at != std::string::npos) result.replace(at, 2, insert);
    return result;
}
