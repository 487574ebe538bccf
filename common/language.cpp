// Word-breaking sets: the built-in Western one and those of language
// libraries.
//
// A language library "KSD_CMN<language>" exports
//   int GetLangPointers(LANG_POINTERS* out)         1 when it filled all eight
// and may export
//   const char* GetLangString(unsigned id)          its text of a string resource
// While loaded it is the source of this library's texts.
#include "language.h"

#include "builtin_cp1252.h"
#include "ksd_cmn.h"

namespace {

using GetLangPointersFn = int (*)(LANG_POINTERS*);
using GetLangStringFn = const char* (*)(unsigned);

void install_builtin(LanguageSet& set) {
    set.words = {SpaceCharENU, NextWordENU, RemoveWhiteSpaceENU, IsAttrCharENU};
    set.ctype = {kCp1252ToUpper, kCp1252ToLower, kCp1252Ctype, cp1252_string_to_ascii};
}

}  // namespace

void InstallLanguageSet(const std::string& language, LanguageSet& set) {
    ReleaseLanguageSet(set);
    if (language == "EN") return;

    const std::string name = "KSD_CMN" + language;
    auto library = plat::Library::load(name);
    if (!library) return;  // no library for this language: the built-in set stays, silently

    set.strings = library->function<GetLangStringFn>("GetLangString");
    const auto getLangPointers = library->function<GetLangPointersFn>("GetLangPointers");
    set.library = std::move(library);
    if (!getLangPointers) {
        WriteLogEntry(__FILE__, __LINE__, "ERROR: Unable to find initial entry point in %s. Defaulting to CP1252.",
                      name.c_str());
        return;
    }
    LANG_POINTERS pointers{};
    if (getLangPointers(&pointers) != 1) {
        WriteLogEntry(__FILE__, __LINE__, "ERROR: Unable to get all entry points in %s. Defaulting to CP1252.",
                      name.c_str());
        return;
    }
    // Taken as they stand: a null pointer makes fetching its set fail, which
    // callers treat as fatal.
    set.ctype = {pointers.ToUpper, pointers.ToLower, pointers.Ctype, pointers.StringToAscii};
    set.words = {pointers.SpaceChar, pointers.NextWord, pointers.RemoveWhiteSpace, pointers.IsAttrChar};
}

void ReleaseLanguageSet(LanguageSet& set) {
    // The built-in set goes back first: nothing may point into the library
    // once it is gone.
    install_builtin(set);
    set.strings = nullptr;
    set.library.reset();
}

int CopyWordEnumPointers(const LanguageSet& set, WORDENUM_VECTORS* out) {
    const WORDENUM_VECTORS& w = set.words;
    if (!out || !w.SpaceChar || !w.NextWord || !w.RemoveWhiteSpace || !w.IsAttrChar) return 0;
    *out = w;
    return 1;
}

int CopyCtype8Pointers(const LanguageSet& set, CTYPE8_VECTORS* out) {
    const CTYPE8_VECTORS& c = set.ctype;
    if (!out || !c.ToUpper || !c.ToLower || !c.Ctype || !c.StringToAscii) return 0;
    *out = c;
    return 1;
}
