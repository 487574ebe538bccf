// Names and extensions as the file agent compares them.
#pragma once

#include <string>
#include <string_view>

// The text after the last "." of the file's own name (a dot in a directory
// name does not count), or `none` when the name has no ".".
std::string_view path_extension(std::string_view path, std::string_view none);

// The last component of a "/"-separated path.
std::string_view file_name(std::string_view path);

// Upper-case form of a Windows-1252 text, for comparisons that ignore case.
std::string fold_case(std::string_view cp1252);
