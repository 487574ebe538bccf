// The settings store's hive: its tree in memory and its text file format.
//
//   ORVANE REGISTRY 1
//
//   []                              values of the hive root (only when any)
//   @="default value"
//
//   [SOFTWARE\Vendor\Product]       one section per key, parents first
//   "Name"="text"                   REG_SZ: the bytes before a single final zero
//   "Count"=dword:0000001a          REG_DWORD of exactly four bytes
//   "Blob"=hex:01,02                REG_BINARY
//   "Other"=hex(7):41,00            any other type, or data the forms above cannot carry
//
// Texts in quotes escape '\', '"', control bytes and bytes 0x7F-0xFF as
// \\, \" and \xHH; key names in section lines escape '%', control bytes and
// bytes 0x7F-0xFF as %HH. The file is plain ASCII and round-trips every byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::hive {

struct Value {
    std::string name;
    std::uint32_t type;
    std::string data;
};

struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<Key> children;  // in creation order
};

// The deepest a key may sit below its hive's root, as on the original
// platform. Deeper keys are neither parsed nor created: a file's section
// lines repeat the whole path, and the tree is walked recursively.
inline constexpr std::size_t max_depth = 512;

// Names compare without regard to the case of ASCII and Windows-1252 letters.
bool same_name(std::string_view a, std::string_view b);

Key* find_child(Key& key, std::string_view name);
const Key* find_child(const Key& key, std::string_view name);
Value* find_value(Key& key, std::string_view name);
const Value* find_value(const Key& key, std::string_view name);

std::string serialize(const Key& root);

// Parses a hive file; on failure returns nothing and sets *problem to a
// description with the line number.
std::optional<Key> parse(std::string_view text, std::string* problem);

}  // namespace plat::hive
