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

void AgentStrings::load(std::string_view language) {
    release();
    if (language.empty() || language == "EN") return;  // "ksd_file" alone is the agent itself
    library_ = plat::Library::load("ksd_file" + std::string(language));
    if (library_) translated_ = library_->function<GetLangStringFn>("GetLangString");
}

void AgentStrings::release() {
    translated_ = nullptr;
    library_.reset();
}

std::string AgentStrings::get(unsigned id) const {
    if (translated_) {
        if (const char* text = translated_(id)) return text;
    }
    return builtin(id);
}

std::string format_string(std::string_view text, std::string_view insert) {
    std::string result(text);
    const std::size_t at = result.find("%1");
    if (at != std::string::npos) result.replace(at, 2, insert);
    return result;
}
