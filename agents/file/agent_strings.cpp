#include "agent_strings.h"

namespace {

const char* builtin(unsigned id) {
    switch (id) {
        case STR_NOTHING_TO_DELETE: return "Nothing was selected to be deleted";
        case STR_TITLE: return "title";
        case STR_AUTHOR: return "author";
        case STR_INACCESSIBLE: return "The Information Source '%1' is Inaccessible.";
        case STR_NO_EXTENSION: return " No Extension";
        case STR_REMOVE_TYPE_QUESTION:
            return "If you remove a file type from the list, you are unable to index files of this type.\n\n"
                   "Are you sure you want to remove the file type?";
        case STR_EXTENSION_PREFIX: return "Extension:    ";
        case STR_TYPE_LISTED: return "The file extension entered is already specified.";
        case STR_TYPE_EMPTY: return "You must enter a file extension.";
        case STR_TYPE_WILDCARD: return "A file extension may not contain '*' or '?' characters.";
        case STR_ROOT_INACCESSIBLE: return "The Root '%1' is Inaccessible.\nThis Entry may not be edited.";
        case STR_STORE_FAILED:
            return "There was a problem with setting values in the registry due to security or memory problems.  "
                   "The changes may not be fully implemented.";
        case STR_READ_FAILED:
            return "There was a problem with setting values in the registry due to security or memory problems.  "
                   "This dialog may not be started correctly.";
        case STR_TREE_FAILED:
            return "Due to memory allocation problems, the tree structure may be incorrect.\nIt is recommended that "
                   "you cancel this dialog and free some memory.";
        case STR_NOT_SUPPORTED: return "The operation is not supported in this version.";
        case STR_NOTE: return "Note";
        case STR_REMOVE_TYPE: return "Remove File Type";
        case STR_ROOT_NAME: return "Document Store";
        case STR_LOCATION: return "location";
        case STR_KEYWORDS: return "keywords";
        case STR_COMMENTS: return "comments";
        case STR_TEMPLATE: return "template";
        case STR_SUBJECT: return "subject";
        case STR_TYPE_NAME: return "Documents";
        case STR_EXTENSION: return "extension";
        case STR_UNKNOWN_TYPE: return "%1 File";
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
