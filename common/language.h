// A word-breaking set and the language library that may supply it.
#pragma once

#include <memory>
#include <string>

#include "ksd_words.h"
#include "platform/library.h"

struct LanguageSet {
    WORDENUM_VECTORS words{};
    CTYPE8_VECTORS ctype{};
    // The language library, kept loaded for the life of the set once found.
    std::unique_ptr<plat::Library> library;
    // Its string resources, when it offers them.
    const char* (*strings)(unsigned id) = nullptr;
};

// Fills `set` with the built-in code page 1252 set, then, for a language
// other than "EN", loads the language library "KSD_CMN" + language and takes
// its set when it hands over one (logging why when it does not).
void InstallLanguageSet(const std::string& language, LanguageSet& set);

// Puts the built-in set back and frees the language library.
void ReleaseLanguageSet(LanguageSet& set);

// 1 and a copy of the set's word functions / tables when all four are present.
int CopyWordEnumPointers(const LanguageSet& set, WORDENUM_VECTORS* out);
int CopyCtype8Pointers(const LanguageSet& set, CTYPE8_VECTORS* out);
