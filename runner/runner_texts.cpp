#include "runner_texts.h"

namespace {

const char* builtin(unsigned id) {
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

RunnerTexts::RunnerTexts(std::string_view language) : strings_("ksd_run", builtin) { strings_.load(language); }
