// The built-in Western (code page 1252) tables inside the library. Each
// points at the entry for 0 of a 384-entry table indexable from -128 to 255.
#pragma once

extern const unsigned char* const kCp1252ToUpper;
extern const unsigned char* const kCp1252ToLower;
extern const unsigned char* const kCp1252Ctype;
