// A language library for the tests, built in several forms:
//   LANGUAGE_NO_ENTRY   without GetLangPointers
//   LANGUAGE_FAILS      GetLangPointers returns 0
//   LANGUAGE_NULL_WORD  hands over a set without NextWord
//   (none)              a complete set that breaks words at blanks only
// Every form offers its own text for the log-write failure.
#include <cstdint>

#include "ksd_words.h"

#if !defined(LANGUAGE_NO_ENTRY) && !defined(LANGUAGE_FAILS)
namespace {

unsigned char g_table[384];

char space_char() { return '_'; }

bool blank(unsigned char b) { return b == ' ' || b == '\0'; }

int next_word(const unsigned char* buffer, std::uint32_t length, const unsigned char** start, std::uint32_t* size) {
    std::uint32_t i = 0;
    while (i < length && blank(buffer[i])) ++i;
    if (i == length) return 0;
    std::uint32_t end = i;
    while (end < length && !blank(buffer[end])) ++end;
    *start = buffer + i;
    *size = end - i;
    return end < length ? 1 : 0;
}

int remove_white_space(const unsigned char* buffer, std::uint32_t length, const unsigned char** first) {
    for (std::uint32_t i = 0; i < length; ++i)
        if (!blank(buffer[i])) {
            *first = buffer + i;
            return 1;
        }
    return 0;
}

int is_attr_char(int c) { return !blank(static_cast<unsigned char>(c)); }

int string_to_ascii(const char*, char* out, std::uint32_t size) {
    if (size < 2) return -1;
    out[0] = '\0';
    return 0;
}

}  // namespace
#endif

extern "C" {

#if defined(LANGUAGE_FAILS)
int GetLangPointers(LANG_POINTERS*) { return 0; }
#elif !defined(LANGUAGE_NO_ENTRY)
int GetLangPointers(LANG_POINTERS* out) {
    *out = {g_table + 128, g_table + 128, g_table + 128, string_to_ascii,
            space_char,    next_word,     remove_white_space, is_attr_char};
#ifdef LANGUAGE_NULL_WORD
    out->NextWord = nullptr;
#endif
    return 1;
}
#endif

const char* GetLangString(unsigned id) { return id == 15 ? "Fehler beim Schreiben von %1!s!.\n%2!s!." : nullptr; }

}  // extern "C"
