// The object runner's texts. For an installation language other than "EN"
// the resource library "ksd_run<language>" is loaded; when it exports
//   const char* GetLangString(unsigned id)
// its texts replace the built-in ones.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/library.h"

enum RunnerStringId : unsigned {
    IDS_RUN_TITLE = 2,          // program and window title
    IDS_RUN_NOT_BY_USER = 3,    // started without an argument
    IDS_RUN_INVALID_AGENT = 4,  // the object's agent is not registered or does not load
};

class RunnerTexts {
public:
    explicit RunnerTexts(std::string_view language);
    std::string get(RunnerStringId id) const;

private:
    using GetLangStringFn = const char* (*)(unsigned);
    std::unique_ptr<plat::Library> library_;
    GetLangStringFn translated_ = nullptr;
};
