// The settings tool: show, export, import, set and delete settings of a hive.
#include "settings_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "hive_format.h"
#include "platform/codepage.h"
#include "platform/errors.h"

namespace settings_tool {

namespace {

using plat::HKEY;

// Key paths may be typed with a leading or trailing '\'.
std::string_view trimmed(std::string_view key) {
    // Only one backslash is removed at each end: "\A\B\" becomes "A\B", and "\" alone becomes the
    // empty path of the hive root.
    if (key.starts_with('\\')) key.remove_prefix(1);
    if (key.ends_with('\\')) key.remove_suffix(1);
    return key;
}

// "A\B" gives {"A", "B"}, and an empty path gives no names. Two backslashes in a row yield an
// empty name between them.
std::vector<std::string> split_path(std::string_view key) {
    std::vector<std::string> names;
    while (!key.empty()) {
        const auto slash = key.find('\\');
        names.emplace_back(key.substr(0, slash));
        key = slash == std::string_view::npos ? std::string_view() : key.substr(slash + 1);
    }
    return names;
}

// An open key, closed when done.
class Key {
public:
    // The destructor closes only a handle that open or create has set.
    ~Key() {
        if (key_) plat::reg_close_key(key_);
    }
    // Reads and deletes use open, so a missing key is reported; set and import use create, which
    // makes the missing keys of the path.
    std::uint32_t open(HKEY parent, std::string_view sub) { return plat::reg_open_key(parent, sub, &key_); }
    std::uint32_t create(HKEY parent, std::string_view sub) { return plat::reg_create_key(parent, sub, &key_); }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Reads an open key's values and sub-keys into `into`.
std::uint32_t read_tree(HKEY key, plat::hive::Key& into) {
    // Values are enumerated by index until ERROR_NO_MORE_ITEMS; any other nonzero status ends the
    // whole read and is returned with `into` only partly filled.
    for (std::uint32_t i = 0;; ++i) {
        plat::hive::Value value;
        std::vector<unsigned char> data;
        const auto status = plat::reg_enum_value(key, i, &value.name, &value.type, &data);
        if (status == plat::ERROR_NO_MORE_ITEMS) break;
        if (status) return status;
        value.data.assign(data.begin(), data.end());
        into.values.push_back(std::move(value));
    }
    for (std::uint32_t i = 0;; ++i) {
        plat::hive::Key child;
        auto status = plat::reg_enum_key(key, i, &child.name);
        if (status == plat::ERROR_NO_MORE_ITEMS) break;
        if (status) return status;
        Key open;
        // Each child is opened by name relative to its parent and read depth first, so an error
        // anywhere below ends the read of the whole tree.
        if ((status = open.open(key, child.name)) || (status = read_tree(open.get(), child))) return status;
        into.children.push_back(std::move(child));
    }
    return plat::ERROR_SUCCESS;
}

// Merges instead of replacing: values of the same name are overwritten and child keys are created
// or opened, but nothing already in the store is removed. Writing stops at the first failure, and
// the writes made before it stay.
std::uint32_t write_tree(HKEY key, const plat::hive::Key& from) {
    for (const plat::hive::Value& value : from.values)
        if (const auto status = plat::reg_set_value(key, value.name, value.type, value.data.data(),
                                                    static_cast<std::uint32_t>(value.data.size())))
            return status;
    for (const plat::hive::Key& child : from.children) {
        Key open;
        std::uint32_t status = 0;
        if ((status = open.create(key, child.name)) || (status = write_tree(open.get(), child))) return status;
    }
    return plat::ERROR_SUCCESS;
}

// One line of display text: Windows-1252 shown as UTF-8, control bytes
// escaped, and in quoted texts the quote and the backslash.
std::string display(std::string_view text, bool quoted = false) {
    std::string escaped;
    // Escaping works on the raw bytes before conversion, so bytes from 0x80 up pass through to
    // cp1252_to_utf8. A tab becomes "\x09", and a quoted a"b becomes a\"b.
    for (unsigned char c : text) {
        if (quoted && (c == '\\' || c == '"')) {
            escaped += '\\';
            escaped += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            escaped += hex;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return plat::cp1252_to_utf8(escaped);
}

std::string display_value(const plat::hive::Value& value) {
    const std::string& data = value.data;
    // An empty name is the key's default value and is shown as "@".
    std::string line = value.name.empty() ? "@" : "\"" + display(value.name, true) + "\"";
    line += " = ";
    // A string is shown as text only when its one NUL is the last byte, or when the data is empty;
    // "AB\0" shows as "AB", while "A\0B\0" falls through to the hex dump below.
    if (value.type == plat::REG_SZ && (data.empty() || data.find('\0') == data.size() - 1))
        return line + "\"" + display(std::string_view(data).substr(0, data.empty() ? 0 : data.size() - 1), true) + "\"";
    if (value.type == plat::REG_DWORD && data.size() == 4) {
        std::uint32_t number = 0;
        // The four bytes are read little-endian: 01 00 00 00 gives 1, shown as "dword 1
        // (0x00000001)".
        for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(data[i]);
        char text[48];
        std::snprintf(text, sizeof text, "dword %u (0x%08x)", number, number);
        return line + text;
    }
    // Any other data is dumped byte by byte, as in "binary 01 02 ff" or "type 7 41 00".
    line += value.type == plat::REG_BINARY ? "binary" : "type " + std::to_string(value.type);
    for (unsigned char c : data) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", c);
        line += hex;
    }
    return line;
}

// Each depth indents two spaces, values one step further than their key. A child's title is its
// own name only, not its full path.
void display_tree(const plat::hive::Key& key, const std::string& title, int depth, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + "[" + title + "]\n";
    for (const plat::hive::Value& value : key.values) out += indent + "  " + display_value(value) + "\n";
    for (const plat::hive::Key& child : key.children) display_tree(child, display(child.name), depth + 1, out);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool parse_number(std::string_view text, std::uint32_t* out) {
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    // A 0x prefix is taken only without a minus sign, so "-0x10" fails on the 'x'; "0x10" gives
    // 16.
    const bool hex = !negative && (text.starts_with("0x") || text.starts_with("0X"));
    if (hex) text.remove_prefix(2);
    if (text.empty()) return false;
    // The value is built in 64 bits so that the limit check runs before anything is truncated. The
    // limit is 0xFFFFFFFF when positive and 0x80000000 when negative, so "4294967296" and
    // "-2147483649" both fail.
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hex ? hex_digit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (value > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
    }
    *out = static_cast<std::uint32_t>(negative ? 0u - value : value);
    return true;
}

bool parse_bytes(std::string_view text, std::vector<unsigned char>* out) {
    // Commas and spaces separate bytes anywhere, and each byte must be exactly two hex digits.
    // "01,02,ff" gives {1, 2, 255}, "1,2" fails, and empty text succeeds with no bytes. Bytes are
    // appended to what *out already holds.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ',' || text[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || hex_digit(text[i]) < 0 || hex_digit(text[i + 1]) < 0) return false;
        out->push_back(static_cast<unsigned char>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])));
        i += 2;
    }
    return true;
}

constexpr const char* kUsage =
    "usage: ksd_reg [--user | --machine] COMMAND ...\n"
    "  show [KEY]                           the tree below KEY (default: the whole hive)\n"
    "  export [KEY] [--file FILE]           KEY and everything below it as hive text\n"
    "  import FILE                          merge a hive text (\"-\": standard input)\n"
    "  set KEY NAME string TEXT\n"
    "  set KEY NAME dword NUMBER            decimal, 0x-hexadecimal or negative\n"
    "  set KEY NAME binary HEXBYTES         e.g. 01,02,ff\n"
    "  delete KEY [NAME]                    a value, or the key with everything below it\n"
    "Keys are paths with '\\' between names. --user works on the current user's\n"
    "hive, --machine (the default) on the machine's. An empty NAME is the key's\n"
    "default value.\n"
    "Exit codes: 0 done, 1 refused by the settings store or a file, 2 bad usage.\n";

// The outcome of a command for the user: exit code 1 and a message when the
// store or a file refused.
int refused(std::ostream& err, const std::string& what, std::uint32_t status, const std::string& problem = {}) {
    // The reason is chosen in this order: the given problem, then "not found" for
    // ERROR_FILE_NOT_FOUND, then the system's text, then "error N". Trailing line ends and periods
    // are cut so the message ends cleanly.
    std::string reason = problem;
    if (reason.empty() && status == plat::ERROR_FILE_NOT_FOUND) reason = "not found";
    if (reason.empty() && !plat::system_error_text(status, &reason)) reason = "error " + std::to_string(status);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    err << "ksd_reg: " << what << ": " << plat::cp1252_to_utf8(reason) << "\n";
    return 1;
}

int bad_usage(std::ostream& err, const std::string& problem) {
    err << "ksd_reg: " << problem << "\n" << kUsage;
    return 2;
}

// Writes a file whole or not at all: a failed export leaves an older file
// of that name as it was.
bool write_file(const std::string& path, const std::string& text, std::string* problem) {
    // The inner block closes the stream before the temporary file is renamed over `path`.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!(file << text) || !file.flush()) {
            *problem = std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *problem = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool read_stream(std::istream& in, std::string* text) {
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    // Only a bad stream counts as a failure; an empty input gives empty text and true.
    return !in.bad();
}

// Reads the tree below an existing key.
std::uint32_t read_subtree(HKEY root, std::string_view key, plat::hive::Key& tree) {
    Key open;
    if (const auto status = open.open(root, key)) return status;
    return read_tree(open.get(), tree);
}

}  // namespace

std::uint32_t show_tree(HKEY root, std::string_view key, std::string* text) {
    key = trimmed(key);
    plat::hive::Key tree;
    if (const auto status = read_subtree(root, key, tree)) return status;
    text->clear();
    // The top title is the trimmed key, or empty for the whole hive.
    display_tree(tree, key.empty() ? "" : display(key), 0, *text);
    return plat::ERROR_SUCCESS;
}

std::uint32_t export_tree(HKEY root, std::string_view key, std::string* text) {
    key = trimmed(key);
    plat::hive::Key tree;
    if (const auto status = read_subtree(root, key, tree)) return status;
    // The tree goes under its full path, so that an import puts it back
    // where it was.
    const std::vector<std::string> names = split_path(key);
    // The tree is wrapped from the innermost name outward. For "A\B", the read tree is named "B"
    // and put under an unnamed key, which is then named "A" and put under another unnamed key, the
    // hive root. With an empty key the tree stays the unnamed root.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        tree.name = *name;
        plat::hive::Key parent;
        parent.children.push_back(std::move(tree));
        tree = std::move(parent);
    }
    *text = plat::hive::serialize(tree);
    return plat::ERROR_SUCCESS;
}

std::uint32_t import_text(HKEY root, std::string_view text, std::string* problem) {
    std::string trouble;
    // A text that does not parse yields ERROR_INVALID_DATA and the parser's message. `problem` may
    // be null, and nothing is written in that case.
    const auto tree = plat::hive::parse(text, &trouble);
    if (!tree) {
        if (problem) *problem = trouble;
        return plat::ERROR_INVALID_DATA;
    }
    return write_tree(root, *tree);
}

bool parse_value(std::string_view type, std::string_view text, std::uint32_t* regType,
                 std::vector<unsigned char>* data, std::string* problem) {
    data->clear();
    // Strings are stored in Windows-1252 with a terminating NUL, the form display_value shows as
    // text.
    if (type == "string") {
        const std::string converted = plat::utf8_to_cp1252(text);
        data->assign(converted.begin(), converted.end());
        data->push_back(0);
        *regType = plat::REG_SZ;
        return true;
    }
    if (type == "dword") {
        std::uint32_t number = 0;
        if (!parse_number(text, &number)) {
            *problem = "\"" + std::string(text) + "\" is not a 32-bit number";
            return false;
        }
        // The number is stored little-endian, the order display_value reads it back in.
        for (int i = 0; i < 4; ++i) data->push_back(static_cast<unsigned char>(number >> (8 * i)));
        *regType = plat::REG_DWORD;
        return true;
    }
    if (type == "binary") {
        if (!parse_bytes(text, data)) {
            *problem = "\"" + std::string(text) + "\" is not a list of hexadecimal bytes";
            return false;
        }
        *regType = plat::REG_BINARY;
        return true;
    }
    *problem = "unknown value type \"" + std::string(type) + "\" (string, dword or binary)";
    return false;
}

std::uint32_t set_value(HKEY root, std::string_view key, std::string_view name, std::uint32_t regType,
                        const std::vector<unsigned char>& data) {
    Key open;
    if (const auto status = open.create(root, trimmed(key))) return status;
    return plat::reg_set_value(open.get(), name, regType, data.data(), static_cast<std::uint32_t>(data.size()));
}

std::uint32_t delete_value(HKEY root, std::string_view key, std::string_view name) {
    Key open;
    if (const auto status = open.open(root, trimmed(key))) return status;
    return plat::reg_delete_value(open.get(), name);
}

std::uint32_t delete_key(HKEY root, std::string_view key) {
    key = trimmed(key);
    // The empty path is the hive root; run already rejects it as bad usage, so this check covers
    // other callers.
    if (key.empty()) return plat::ERROR_INVALID_PARAMETER;
    return plat::reg_delete_key(root, key);
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    HKEY root = plat::HKEY_LOCAL_MACHINE;
    std::size_t at = 0;
    // Options come before the command, and the last of --user and --machine wins. The loop stops
    // at the first argument not starting with '-', which is taken as the command.
    for (; at < args.size() && args[at].starts_with("-"); ++at) {
        if (args[at] == "--user") {
            root = plat::HKEY_CURRENT_USER;
        } else if (args[at] == "--machine") {
            root = plat::HKEY_LOCAL_MACHINE;
        } else if (args[at] == "--help" || args[at] == "-h") {
            out << kUsage;
            return 0;
        } else {
            return bad_usage(err, "unknown option " + args[at]);
        }
    }
    if (at == args.size()) return bad_usage(err, "no command given");
    const std::string command = args[at++];
    // Keys, names and texts go into the store in its code page; file names
    // and typed data stay as typed.
    const std::vector<std::string> typed(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());
    std::vector<std::string> rest;
    // `rest` and `typed` keep the same indices, so each argument can be taken converted or as
    // typed.
    for (const std::string& arg : typed) rest.push_back(plat::utf8_to_cp1252(arg));
    // Texts typed by the user, shown back as typed.
    const auto shown = [](const std::string& text) { return "\"" + plat::cp1252_to_utf8(text) + "\""; };

    if (command == "show") {
        if (rest.size() > 1) return bad_usage(err, "show takes at most one key");
        const std::string key = rest.empty() ? "" : rest[0];
        std::string text;
        if (const auto status = show_tree(root, key, &text)) return refused(err, "cannot show " + shown(key), status);
        out << text;
        return 0;
    }
    if (command == "export") {
        std::string key;
        std::string file;
        // "--file" as the last argument, a second key, or a second --file all end in bad usage.
        // The file name is taken as typed, and no key exports the whole hive.
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == "--file" && i + 1 < rest.size()) {
                file = typed[++i];
            } else if (key.empty() && rest[i] != "--file") {
                key = rest[i];
            } else {
                return bad_usage(err, "export takes one key and --file FILE");
            }
        }
        std::string text;
        if (const auto status = export_tree(root, key, &text))
            return refused(err, "cannot export " + shown(key), status);
        if (file.empty()) {
            out << text;
            return 0;
        }
        std::string problem;
        // Status 0 makes refused use write_file's own message.
        if (!write_file(file, text, &problem)) return refused(err, "cannot write " + file, 0, problem);
        return 0;
    }
    if (command == "import") {
        if (rest.size() != 1) return bad_usage(err, "import takes one file");
        const std::string& file = typed[0];
        std::string text;
        bool read = false;
        // "-" reads the hive text from standard input.
        if (file == "-") {
            read = read_stream(in, &text);
        } else {
            std::ifstream stream(file, std::ios::binary);
            read = stream && read_stream(stream, &text);
        }
        if (!read) return refused(err, "cannot read " + file, 0, std::strerror(errno));
        std::string problem;
        if (const auto status = import_text(root, text, &problem))
            return refused(err, "cannot import " + file, status, problem);
        return 0;
    }
    if (command == "set") {
        if (rest.size() != 4) return bad_usage(err, "set takes KEY NAME TYPE DATA");
        std::uint32_t type = 0;
        std::vector<unsigned char> data;
        std::string problem;
        // Type and key come from the converted arguments, but the data is passed as typed, because
        // parse_value converts string data itself. A parse failure counts as bad usage, exit 2.
        if (!parse_value(rest[2], typed[3], &type, &data, &problem)) return bad_usage(err, problem);
        if (const auto status = set_value(root, rest[0], rest[1], type, data))
            return refused(err, "cannot set " + shown(rest[1]) + " in " + shown(rest[0]), status);
        return 0;
    }
    if (command == "delete") {
        // Two arguments delete one value; one argument deletes the key with everything below it.
        if (rest.empty() || rest.size() > 2) return bad_usage(err, "delete takes KEY [NAME]");
        if (rest.size() == 2) {
            if (const auto status = delete_value(root, rest[0], rest[1]))
                return refused(err, "cannot delete " + shown(rest[1]) + " in " + shown(rest[0]), status);
            return 0;
        }
        if (trimmed(rest[0]).empty()) return bad_usage(err, "the hive root cannot be deleted");
        if (const auto status = delete_key(root, rest[0])) return refused(err, "cannot delete " + shown(rest[0]), status);
        return 0;
    }
    return bad_usage(err, "unknown command " + command);
}

}  // namespace settings_tool
