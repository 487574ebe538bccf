// The hive file format (see hive_format.h).
#include "hive_format.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace plat::hive {

namespace {

constexpr std::string_view header = "ORVANE REGISTRY 1";
constexpr char hex_digits[] = "0123456789abcdef";

unsigned char fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
        case 0x8A: return 0x9A;  // S caron
        case 0x8C: return 0x9C;  // OE
        case 0x8E: return 0x9E;  // Z caron
        case 0x9F: return 0xFF;  // Y diaeresis
        default: return c;
    }
}

// A name with its letters folded: equal for names that compare the same.
std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    return out;
}

// The names seen while a file is parsed, beside the tree being built, so
// that a file with many keys or values costs linear time.
struct ParseIndex {
    std::unordered_map<std::string, std::size_t> children;  // folded name -> position in Key::children
    std::unordered_set<std::string> values;                  // folded value names
    std::vector<ParseIndex> nested;                          // one per entry of Key::children
};

template <typename K, typename V>
V* find_value_in(K& key, std::string_view name) {
    for (auto& value : key.values)
        if (same_name(value.name, name)) return &value;
    return nullptr;
}

template <typename K>
K* find_child_in(K& key, std::string_view name) {
    for (auto& child : key.children)
        if (same_name(child.name, name)) return &child;
    return nullptr;
}

void append_hex_byte(std::string& out, unsigned char byte) {
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0xF];
}

bool printable(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char byte : text) {
        if (byte == '\\' || byte == '"') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (printable(byte)) {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            append_hex_byte(out, byte);
        }
    }
    return out + "\"";
}

std::string section_name(std::string_view name) {
    std::string out;
    for (unsigned char byte : name) {
        if (printable(byte) && byte != '%') {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            append_hex_byte(out, byte);
        }
    }
    return out;
}

std::string value_data(const Value& value) {
    const std::string& data = value.data;
    if (value.type == 1 && !data.empty() && data.back() == '\0' &&
        data.find('\0') == data.size() - 1)
        return quoted(std::string_view(data).substr(0, data.size() - 1));
    if (value.type == 4 && data.size() == 4) {
        std::uint32_t number = 0;
        for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(data[i]);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", number);
        return text;
    }
    std::string out = "hex";
    if (value.type != 3) {
        char type[16];
        std::snprintf(type, sizeof type, "(%x)", value.type);
        out += type;
    }
    out += ':';
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i) out += ',';
        append_hex_byte(out, static_cast<unsigned char>(data[i]));
    }
    return out;
}

void serialize_key(const Key& key, const std::string& path, std::string& out) {
    for (const Key& child : key.children) {
        std::string child_path = path.empty() ? section_name(child.name) : path + "\\" + section_name(child.name);
        out += "\n[" + child_path + "]\n";
        for (const Value& value : child.values)
            out += (value.name.empty() ? "@" : quoted(value.name)) + "=" + value_data(value) + "\n";
        serialize_key(child, child_path, out);
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_hex_byte(std::string_view text, std::size_t at, std::string& out) {
    if (at + 2 > text.size() || hex_value(text[at]) < 0 || hex_value(text[at + 1]) < 0) return false;
    out += static_cast<char>(hex_value(text[at]) * 16 + hex_value(text[at + 1]));
    return true;
}

// A quoted text starting at text[*at]; leaves *at after the closing quote.
bool parse_quoted(std::string_view text, std::size_t* at, std::string& out) {
    std::size_t i = *at;
    if (i >= text.size() || text[i] != '"') return false;
    for (++i; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            *at = i + 1;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) return false;
        if (text[i] == '\\' || text[i] == '"') {
            out += text[i];
        } else if (text[i] == 'x' && parse_hex_byte(text, i + 1, out)) {
            i += 2;
        } else {
            return false;
        }
    }
    return false;
}

bool parse_section(std::string_view path, std::vector<std::string>& names) {
    if (path.empty()) return true;
    std::string name;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (name.empty()) return false;
            names.push_back(std::move(name));
            name.clear();
        } else if (path[i] == '%') {
            // A backslash always separates keys: no name holds one.
            if (!parse_hex_byte(path, i + 1, name) || name.back() == '\\') return false;
            i += 2;
        } else {
            name += path[i];
        }
    }
    return true;
}

bool parse_bytes(std::string_view list, std::string& out) {
    for (std::size_t i = 0; i < list.size(); i += 3) {
        if (!parse_hex_byte(list, i, out)) return false;
        if (i + 2 < list.size() && list[i + 2] != ',') return false;
        if (i + 2 == list.size() - 1) return false;  // trailing comma
    }
    return true;
}

bool parse_data(std::string_view text, Value& value) {
    if (!text.empty() && text[0] == '"') {
        std::size_t at = 0;
        if (!parse_quoted(text, &at, value.data) || at != text.size()) return false;
        value.type = 1;
        value.data += '\0';
        return true;
    }
    if (text.starts_with("dword:")) {
        std::string_view digits = text.substr(6);
        if (digits.size() != 8) return false;
        std::uint32_t number = 0;
        for (char c : digits) {
            if (hex_value(c) < 0) return false;
            number = number * 16 + static_cast<std::uint32_t>(hex_value(c));
        }
        value.type = 4;
        for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
        return true;
    }
    if (text.starts_with("hex:")) {
        value.type = 3;
        return parse_bytes(text.substr(4), value.data);
    }
    if (text.starts_with("hex(")) {
        std::size_t close = text.find("):");
        if (close == std::string_view::npos || close < 5 || close > 12) return false;
        std::uint32_t type = 0;
        for (char c : text.substr(4, close - 4)) {
            if (hex_value(c) < 0) return false;
            type = type * 16 + static_cast<std::uint32_t>(hex_value(c));
        }
        value.type = type;
        return parse_bytes(text.substr(close + 2), value.data);
    }
    return false;
}

bool parse_value_line(std::string_view line, Key& key, ParseIndex& index, std::string* problem) {
    Value value;
    std::size_t at = 0;
    if (line.starts_with("@")) {
        at = 1;
    } else if (!parse_quoted(line, &at, value.name)) {
        *problem = "unreadable value name";
        return false;
    }
    if (at >= line.size() || line[at] != '=') {
        *problem = "'=' expected after the value name";
        return false;
    }
    if (!parse_data(line.substr(at + 1), value)) {
        *problem = "unreadable value data";
        return false;
    }
    if (!index.values.insert(folded(value.name)).second) {
        *problem = "value \"" + value.name + "\" appears twice";
        return false;
    }
    key.values.push_back(std::move(value));
    return true;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

Key* find_child(Key& key, std::string_view name) { return find_child_in(key, name); }
const Key* find_child(const Key& key, std::string_view name) { return find_child_in(key, name); }
Value* find_value(Key& key, std::string_view name) { return find_value_in<Key, Value>(key, name); }
const Value* find_value(const Key& key, std::string_view name) {
    return find_value_in<const Key, const Value>(key, name);
}

std::string serialize(const Key& root) {
    std::string out(header);
    out += '\n';
    if (!root.values.empty()) {
        out += "\n[]\n";
        for (const Value& value : root.values)
            out += (value.name.empty() ? "@" : quoted(value.name)) + "=" + value_data(value) + "\n";
    }
    serialize_key(root, "", out);
    return out;
}

std::optional<Key> parse(std::string_view text, std::string* problem) {
    Key root;
    ParseIndex root_index;
    Key* current = nullptr;
    ParseIndex* current_index = nullptr;
    std::size_t number = 0;
    bool seen_header = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::string trouble;
        if (!seen_header) {
            if (line != header) trouble = "not a settings file (no \"ORVANE REGISTRY 1\" line)";
            seen_header = true;
        } else if (line.empty() || line[0] == ';') {
            continue;
        } else if (line[0] == '[') {
            std::vector<std::string> names;
            if (line.size() < 2 || line.back() != ']' || !parse_section(line.substr(1, line.size() - 2), names)) {
                trouble = "unreadable key line";
            } else if (names.size() > max_depth) {
                trouble = "key nested deeper than " + std::to_string(max_depth) + " levels";
            } else {
                current = &root;
                current_index = &root_index;
                for (std::string& name : names) {
                    auto [at, added] = current_index->children.try_emplace(folded(name), current->children.size());
                    if (added) {
                        current->children.push_back(Key{std::move(name), {}, {}});
                        current_index->nested.emplace_back();
                    }
                    current = &current->children[at->second];
                    current_index = &current_index->nested[at->second];
                }
            }
        } else if (!current) {
            trouble = "value outside of any key";
        } else {
            parse_value_line(line, *current, *current_index, &trouble);
        }
        if (!trouble.empty()) {
            *problem = "line " + std::to_string(number) + ": " + trouble;
            return std::nullopt;
        }
    }
    if (!seen_header) {
        *problem = "empty file";
        return std::nullopt;
    }
    return root;
}

}  // namespace plat::hive
