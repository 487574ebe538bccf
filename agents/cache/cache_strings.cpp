#include "cache_strings.h"

namespace {

const char* builtin(unsigned id) {
    switch (id) {
        case STR_LOCATION: return "location";
        case STR_TITLE: return "title";
        case STR_BAD_BROWSER: return "This is not a valid Netscape Browser path name.";
        case STR_BAD_CACHE: return "This is not a valid Netscape Cache path name.";
        case STR_TYPE_NAME: return "Browser Cache";
        case STR_BROWSER_LABEL: return "Enter the Path to your Netscape Browser";
        case STR_CACHE_LABEL: return "Enter the Path to your Netscape Cache";
        case STR_TYPES_LABEL: return "Select file types to Index";
        default: return "";
    }
}

}  // namespace

ModuleStrings cache_strings() { return ModuleStrings("ksd_nsc", builtin); }
