// The File Types dialog without its window: one line per kind of file as the
// shared MIME database describes it (extensions described alike share a
// line), the check of each line, the lines removed, the checks a new type
// must pass, and reading and writing "Agents\File\IndexedExtensions".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "agent_log.h"
#include "agent_strings.h"

struct FileType {
    std::vector<std::string> extensions;  // Windows-1252, as stored
    std::string description;              // UTF-8, as the database has it
    std::string icon;                     // freedesktop icon name
    bool checked = false;

    // "DOC" or "DOC, RTF".
    std::string extension_text() const;
};

// What keeps a typed extension out of the list (messages 17, 18, 19).
enum class NewTypeProblem { none, listed, empty, wildcard };

class FileTypeList {
public:
    explicit FileTypeList(const AgentStrings& strings) : strings_(strings) {}

    const std::vector<FileType>& lines() const { return lines_; }
    void set_checked(std::size_t line, bool checked) { lines_.at(line).checked = checked; }
    void check_all(bool checked);
    // Checks the lines that hold a type a new installation indexes, and
    // clears the others.
    void check_defaults();

    // Adds an extension to the line of its description, or as a new line
    // before the first whose description sorts after its own. The line's index.
    std::size_t add(const std::string& extension, bool checked);
    // Removes a line; its extensions are deleted from the store at OK.
    void remove(std::size_t line);
    const std::vector<std::string>& removed() const { return removed_; }

    // The extension a typed text (UTF-8) names: upper case, trimmed, the
    // text after its first "."; and what keeps it out.
    NewTypeProblem check_new_type(const std::string& typed, std::string* extension) const;

private:
    const AgentStrings& strings_;
    std::vector<FileType> lines_;
    std::vector<std::string> removed_;
};

// Fills the list from the store. False when the extensions cannot be read
// (message 29); the list then stays as it is.
bool load_file_types(const std::string& agentKey, FileTypeList& list, const AgentLog& log);

// "IndexAll" or "ShowHiddenFiles" is 1; a value that cannot be read counts
// as 0 and is logged.
bool read_type_flag(const std::string& agentKey, const char* name, const AgentLog& log);

// Writes the two flags, deletes the removed extensions and writes every
// line's check (0 or 1) for each of its extensions. Failures are logged and
// skipped.
void save_file_types(const std::string& agentKey, const FileTypeList& list, bool indexAll, bool showHidden,
                     const AgentLog& log);
