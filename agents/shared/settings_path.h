// Paths kept in the settings store as the agents use them.
#pragma once

#include <string>

// A path as the agents compare and open it: the Windows-1252 text of the
// store converted to UTF-8, made absolute, without "." and ".." components,
// doubled or trailing separators. "" for an empty text.
std::string settings_path(const std::string& cp1252);
