// The object runner's texts; the resource library is "ksd_run<language>".
#pragma once

#include <string>
#include <string_view>

#include "ksd_strings.h"

enum RunnerStringId : unsigned {
    IDS_RUN_TITLE = 2,          // program and window title
    IDS_RUN_NOT_BY_USER = 3,    // started without an argument
    IDS_RUN_INVALID_AGENT = 4,  // the object's agent is not registered or does not load
};

class RunnerTexts {
public:
    explicit RunnerTexts(std::string_view language);
    std::string get(RunnerStringId id) const { return strings_.get(id); }

private:
    ModuleStrings strings_;
};
