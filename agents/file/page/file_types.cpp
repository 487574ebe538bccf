/*
 * Keeps the File Types list in memory and moves it to and from the registry. add files each
 * extension under the line whose MIME description it shares, and keeps the lines ordered by
 * description. remove records the extensions it drops so that saving can delete their registry
 * values. load_file_types fills the list from the IndexedExtensions values under the agent key,
 * and save_file_types writes the two flags, deletes the removed values and writes 1 or 0 for every
 * extension of every line.
 */
#include "file_types.h"

#include <algorithm>

#include "default_types.h"
#include "file_names.h"
#include "name_order.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/registry.h"

namespace {

// Every read, delete and write of an extension value goes to this subkey, so a key K gives
// K\IndexedExtensions.
std::string indexed_key(const std::string& agentKey) { return agentKey + "\\IndexedExtensions"; }

}  // namespace

// A separator goes only between items, so {"HTM", "HTML"} gives "HTM, HTML", one item gives just
// that item, and no items give an empty string.
std::string FileType::extension_text() const {
    std::string text;
    for (const std::string& extension : extensions) text += (text.empty() ? "" : ", ") + extension;
    return text;
}

// Only the model changes here, so the dialog has to refill its list widget afterwards.
void FileTypeList::check_all(bool checked) {
    for (FileType& line : lines_) line.checked = checked;
}

void FileTypeList::check_defaults() {
    // A line stands for all its extensions: it is checked when one of them
    // is a default, so that the types a new installation indexes are
    // indexed again (the database gives HTM and HTML one line).
    for (FileType& line : lines_)
        line.checked = std::any_of(line.extensions.begin(), line.extensions.end(), [](const std::string& extension) {
            return std::find(std::begin(kDefaultFileTypes), std::end(kDefaultFileTypes), extension) !=
                   std::end(kDefaultFileTypes);
        });
}

// The extension is stored exactly as given. Only the MIME lookup uses a lower-case UTF-8 copy of
// it. The returned index is where the extension ended up, which the dialog then selects.
std::size_t FileTypeList::add(const std::string& extension, bool checked) {
    FileType type;
    type.extensions.push_back(extension);
    type.checked = checked;
    // The localized no-extension text is its own description and gets no MIME lookup, so its icon
    // comes from the octet-stream fallback below.
    const std::string noExtension = strings_.get(STR_NO_EXTENSION);
    std::string mimeType;
    if (extension == noExtension) {
        type.description = noExtension;
    } else {
        // Files are named in lower case here; the database's globs for
        // upper-case names are another matter (*.C is C++).
        std::string lower = plat::cp1252_to_utf8(extension);
        // Only ASCII A to Z are lowered, so "DOC" becomes "doc" and the name looked up is "x.doc".
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // The lookup goes by file name, so a fixed stem is put before the extension.
        mimeType = plat::mime_type_for_name("x." + lower);
        type.description = mimeType.empty() ? "" : plat::mime_type_description(mimeType);
        if (type.description.empty())
            type.description = plat::cp1252_to_utf8(format_string(strings_.get(STR_UNKNOWN_TYPE), extension));
    }
    // With no MIME type, the generic binary icon name is used.
    type.icon = plat::mime_type_icon_name(mimeType.empty() ? "application/octet-stream" : mimeType);
    // Lines are matched by their description text, so an extension joins the first line whose
    // description equals its own. check_new_type keeps typed extensions that are already listed
    // from reaching this point.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].description == type.description) {
            lines_[i].extensions.push_back(extension);
            return i;
        }
    }
    // A new line goes before the first line that sorts after it. With no such line it goes at the
    // end, which keeps the lines ordered by sorts_before.
    const auto at = std::find_if(lines_.begin(), lines_.end(),
                                 [&](const FileType& line) { return sorts_before(type.description, line.description); });
    // The offset of the iterator returned by insert is the index of the new line.
    return static_cast<std::size_t>(lines_.insert(at, std::move(type)) - lines_.begin());
}

// at() throws on a line out of range before anything is recorded. The extensions kept in removed_
// are deleted later by save_file_types.
void FileTypeList::remove(std::size_t line) {
    removed_.insert(removed_.end(), lines_.at(line).extensions.begin(), lines_.at(line).extensions.end());
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
}

NewTypeProblem FileTypeList::check_new_type(const std::string& typed, std::string* extension) const {
    // For example "  .doc  " is trimmed to ".doc" and reduced to its folded "doc". "a.b.c" keeps
    // "b.c", the text after its first dot. The extension is written out even when a problem is
    // returned.
    std::string text = fold_case(plat::utf8_to_cp1252(typed));
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) text = text.substr(dot + 1);
    *extension = text;
    // Both sides are folded, so the case of a stored extension never matters. The listed check
    // comes first, before the empty and wildcard checks.
    for (const FileType& line : lines_)
        for (const std::string& listed : line.extensions)
            if (fold_case(listed) == text) return NewTypeProblem::listed;
    // A text of "." or of blanks alone ends up empty here.
    if (text.empty()) return NewTypeProblem::empty;
    if (text.find_first_of("*?") != std::string::npos) return NewTypeProblem::wildcard;
    return NewTypeProblem::none;
}

// Returns false only when the subkey cannot be opened. Otherwise each value is added with its
// check in enumeration order. The walk stops at the first empty name or unreadable value, and the
// entries added before it are kept.
bool load_file_types(const std::string& agentKey, FileTypeList& list, const AgentLog& log) {
    plat::HKEY key = nullptr;
    if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, indexed_key(agentKey), &key) != plat::ERROR_SUCCESS) {
        AGENT_DEBUG(log, "File agent - listExtensions = NULL!");
        return false;
    }
    std::string name;
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    // The enumeration ends when reg_enum_value fails, which is also how running past the last
    // value shows.
    for (std::uint32_t i = 0; plat::reg_enum_value(key, i, &name, &type, &data) == plat::ERROR_SUCCESS; ++i) {
        if (name.empty()) {
            AGENT_DEBUG(log, "options line 118: An empty file type string was found!Unexpected, but handled.");
            break;
        }
        std::uint32_t value = 0;
        // The value is read again by name through GetRegValue, and the enumerated data is not
        // used.
        if (!GetRegValue(indexed_key(agentKey).c_str(), name.c_str(), &value)) {
            AGENT_DEBUG(log, "options line 132: GetRegValue(%s, %s) failed.\n", indexed_key(agentKey).c_str(),
                        name.c_str());
            break;
        }
        // Any value but 1 (2 among them) shows unchecked and is written back as 0.
        list.add(name, value == 1);
    }
    plat::reg_close_key(key);
    return true;
}

// value stays 0 when the read fails, so a missing flag reads as false.
bool read_type_flag(const std::string& agentKey, const char* name, const AgentLog& log) {
    std::uint32_t value = 0;
    if (!GetRegValue(agentKey.c_str(), name, &value)) {
        // Every name other than IndexAll gets the second number in the log.
        const int line = std::string_view(name) == "IndexAll" ? 175 : 186;
        AGENT_DEBUG(log, "options line %d: GetRegValue(%s, %s) failed.\n", line, agentKey.c_str(), name);
    }
    return value == 1;
}

// The order is flags, then deletions, then writes. An extension that was removed and then added
// again is therefore deleted and written back. If the subkey cannot be opened, the deletions are
// skipped but the writes are still tried.
void save_file_types(const std::string& agentKey, const FileTypeList& list, bool indexAll, bool showHidden,
                     const AgentLog& log) {
    if (!SetRegValue(agentKey.c_str(), "IndexAll", std::uint32_t{indexAll ? 1u : 0u}))
        AGENT_DEBUG(log, "File agent - Setting IndexAll failed.");
    if (!SetRegValue(agentKey.c_str(), "ShowHiddenFiles", std::uint32_t{showHidden ? 1u : 0u}))
        AGENT_DEBUG(log, "File agent - Setting ShowHiddenFiles failed.");
    const std::string key = indexed_key(agentKey);
    plat::HKEY handle = nullptr;
    if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, &handle) == plat::ERROR_SUCCESS) {
        for (const std::string& extension : list.removed())
            if (plat::reg_delete_value(handle, extension) != plat::ERROR_SUCCESS)
                AGENT_DEBUG(log, "Couldn't delete fileType: %s", extension.c_str());
        plat::reg_close_key(handle);
    }
    for (const FileType& line : list.lines())
        for (const std::string& extension : line.extensions)
            if (!SetRegValue(key.c_str(), extension.c_str(), std::uint32_t{line.checked ? 1u : 0u}))
                AGENT_DEBUG(log, line.extensions.size() == 1 ? "Setting %s extension in Registry Failed."
                                                             : "Setting %s dup extension in Registry Failed.",
                            extension.c_str());
}
