// A module's string table. Its texts are compiled into the module; for an
// installation language other than "EN" the resource library named after
// the module followed by the language code ("ksd_gui" + "FR") is loaded,
// and when it exports
//   const char* GetLangString(unsigned id)
// its texts replace the built-in ones. Ids it answers with null keep the
// built-in text. Texts are Windows-1252.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/library.h"

class ModuleStrings {
public:
    // The built-in table: the text of an id, "" for an id it does not know.
    using BuiltinTable = const char* (*)(unsigned id);

    ModuleStrings(std::string module, BuiltinTable builtin);

    // Loads the resource library of `language`, freeing any earlier one;
    // nothing to load for "" and "EN" (the module's own name alone would be
    // the module itself). False only when a library was wanted and did not
    // load; the built-in texts serve then.
    bool load(std::string_view language);

    // Frees the resource library: the built-in texts serve again.
    void release();

    std::string get(unsigned id) const;

private:
    using GetLangStringFn = const char* (*)(unsigned);

    std::string module_;
    BuiltinTable builtin_;
    std::unique_ptr<plat::Library> library_;
    GetLangStringFn translated_ = nullptr;
};
