// Showing, exporting, importing, setting and deleting settings of a hive:
// the logic of the ksd_reg tool, shared with the installer.
//
// Key paths and value names are Windows-1252 texts as the store keeps them,
// '\' between key names; an empty key path names the hive root. Exports and
// imports use the hive's own text format. Calls return 0 or a system error
// number, with a problem text for the user where there is more to say.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace settings_tool {

// The tree below `key` for reading on a terminal (UTF-8): one line per key,
// indented by depth, and its values beneath it.
std::uint32_t show_tree(plat::HKEY root, std::string_view key, std::string* text);

// The hive text of `key` with everything below it, under its full path.
std::uint32_t export_tree(plat::HKEY root, std::string_view key, std::string* text);

// Merges a hive text into the store: its keys are created, its values set;
// nothing else changes. A text that does not parse changes nothing.
std::uint32_t import_text(plat::HKEY root, std::string_view text, std::string* problem);

// A value typed on a command line: "string" (UTF-8 text), "dword" (decimal,
// 0x-hexadecimal or negative decimal, 32 bits) or "binary" (hex bytes, commas
// or blanks between them allowed). False with *problem set when it does not
// read.
bool parse_value(std::string_view type, std::string_view text, std::uint32_t* regType,
                 std::vector<unsigned char>* data, std::string* problem);

// Writes a value, creating the key path.
std::uint32_t set_value(plat::HKEY root, std::string_view key, std::string_view name, std::uint32_t regType,
                        const std::vector<unsigned char>& data);

std::uint32_t delete_value(plat::HKEY root, std::string_view key, std::string_view name);

// Deletes a key with all its values and sub-keys (never the hive root).
std::uint32_t delete_key(plat::HKEY root, std::string_view key);

// The ksd_reg command line (arguments after the program name, UTF-8).
// Returns the exit code: 0 done, 1 the store or a file refused, 2 bad usage.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace settings_tool
