#include "runner_texts.h"

namespace {

const char* builtin(RunnerStringId id) {
    switch (id) {
        case IDS_RUN_TITLE: return "Orvane Personal 97 Run Object";
        case IDS_RUN_NOT_BY_USER:
            return "This application cannot be started by you.  It can only be started by other parts of this "
                   "product.";
        case IDS_RUN_INVALID_AGENT: return "The agent type was invalid.\n  Re-index and  restart the GUI.";
    }
    return "";
}

}  // namespace

RunnerTexts::RunnerTexts(std::string_view language) {
    // No language, or "EN": the built-in texts ("ksd_run" alone is this program).
    if (language.empty() || language == "EN") return;
    library_ = plat::Library::load("ksd_run" + std::string(language));
    if (library_) translated_ = library_->function<GetLangStringFn>("GetLangString");
}

std::string RunnerTexts::get(RunnerStringId id) const {
    if (translated_) {
        if (const char* text = translated_(id)) return text;
    }
    return builtin(id);
}
