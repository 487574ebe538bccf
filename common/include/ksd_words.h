// Word breaking and character classes: the current language set of the
// process. Modules fetch the set once and call through the pointers.
#pragma once

#include <cstdint>

struct WORDENUM_VECTORS {
    char (*SpaceChar)();
    int (*NextWord)(const unsigned char* buffer, std::uint32_t length, const unsigned char** wordStart,
                    std::uint32_t* wordLength);
    int (*RemoveWhiteSpace)(const unsigned char* buffer, std::uint32_t length,
                            const unsigned char** firstWordChar);
    int (*IsAttrChar)(int character);
};

// Tables of 384 entries, indexable from -128 to 255: the pointers point at
// the entry for 0.
struct CTYPE8_VECTORS {
    const unsigned char* ToUpper;
    const unsigned char* ToLower;
    const unsigned char* Ctype;
    int (*StringToAscii)(const char* text, char* out, std::uint32_t outSize);
};

// Filled by a language library's GetLangPointers.
struct LANG_POINTERS {
    const unsigned char* ToUpper;
    const unsigned char* ToLower;
    const unsigned char* Ctype;
    int (*StringToAscii)(const char* text, char* out, std::uint32_t outSize);
    char (*SpaceChar)();
    int (*NextWord)(const unsigned char*, std::uint32_t, const unsigned char**, std::uint32_t*);
    int (*RemoveWhiteSpace)(const unsigned char*, std::uint32_t, const unsigned char**);
    int (*IsAttrChar)(int);
};

// Class bits of a Ctype entry.
enum : unsigned char {
    CT_LOWER = 0x01,
    CT_UPPER = 0x02,
    CT_DIGIT = 0x04,
    CT_SPACE = 0x08,
    CT_CONTROL = 0x10,
    CT_HEX = 0x20,
    CT_PUNCT = 0x40,
    CT_BLANK = 0x80,
    CT_WORD = 0x07,
};

int GetWordEnumPointers(WORDENUM_VECTORS* out);
int GetCtype8Pointers(CTYPE8_VECTORS* out);

// The built-in Western (code page 1252) set.
extern "C" {
char SpaceCharENU();
int NextWordENU(const unsigned char* buffer, std::uint32_t length, const unsigned char** wordStart,
                std::uint32_t* wordLength);
int RemoveWhiteSpaceENU(const unsigned char* buffer, std::uint32_t length, const unsigned char** firstWordChar);
int IsAttrCharENU(int c);
int cp1252_string_to_ascii(const char* text, char* out, std::uint32_t outSize);
}
