// Conversions between UTF-8 (the outside world: file contents, file names,
// windows, terminals) and Windows-1252 (the index, stored document data and
// the engine's query language).
#pragma once

#include <string>
#include <string_view>

namespace plat {

// UTF-8 to Windows-1252. A character outside Windows-1252 becomes
// `replacement`. A byte that does not begin a valid UTF-8 sequence is taken
// as a Windows-1252 byte as it stands (legacy 8-bit file names keep their
// letters).
std::string utf8_to_cp1252(std::string_view text, char replacement = '?');

// Windows-1252 to UTF-8. The five bytes Windows-1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
std::string cp1252_to_utf8(std::string_view text);

// The Unicode code point of one Windows-1252 byte.
char32_t cp1252_to_unicode(unsigned char byte);

// The Windows-1252 byte of a code point, or -1 when it has none.
int unicode_to_cp1252(char32_t code_point);

}  // namespace plat
