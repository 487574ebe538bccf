#include "ksd_strings.h"

#include <utility>

ModuleStrings::ModuleStrings(std::string module, BuiltinTable builtin)
    : module_(std::move(module)), builtin_(builtin) {}

bool ModuleStrings::load(std::string_view language) {
    release();
    if (language.empty() || language == "EN") return true;
    library_ = plat::Library::load(module_ + std::string(language));
    if (!library_) return false;
    translated_ = library_->function<GetLangStringFn>("GetLangString");
    return true;
}

void ModuleStrings::release() {
    translated_ = nullptr;
    library_.reset();
}

std::string ModuleStrings::get(unsigned id) const {
    if (translated_) {
        if (const char* text = translated_(id)) return text;
    }
    return builtin_(id);
}
