/*
 * Moves the file agent's page settings between the settings store and the page: read_page_record
 * fills a PageRecord from the agent's and the root key's values, and store_selection writes a
 * StoredSelection back, making the agent's first root when none exists. Paths pass through
 * Windows-1252 both ways, and reads and writes are chained as `call && result` so every step runs
 * even after an earlier one failed.
 */
#include "page_settings.h"

#include "drives.h"
#include "enum_settings.h"
#include "file_names.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/home.h"
#include "platform/registry.h"
#include "settings_path.h"

namespace {

// A missing value leaves the default; false only when the store could not
// be read.
bool read_value(const std::string& key, const char* name, std::uint32_t* value) {
    // Success when the value was read or when the last error reports it missing; any other failure
    // is a real read error.
    return GetRegValue(key.c_str(), name, value) || plat::get_last_error() == plat::ERROR_FILE_NOT_FOUND;
}

bool read_value(const std::string& key, const char* name, std::string* value) {
    return GetRegValue(key.c_str(), name, *value) || plat::get_last_error() == plat::ERROR_FILE_NOT_FOUND;
}

// The store keeps Windows-1252 text; false when the path has characters it
// cannot spell.
bool spell(const std::string& path, std::string* text) {
    *text = plat::utf8_to_cp1252(path);
    // Converting back and comparing catches a lossy conversion: a character with no Windows-1252
    // form comes back different.
    return plat::cp1252_to_utf8(*text) == path;
}

// Replaces the values of `key` by "0", "1", ... holding `paths`.
bool write_paths(const std::string& key, const std::vector<std::string>& paths) {
    // Deleting the key first drops numbered values left from a longer earlier list; a result not
    // above ERROR_FILE_NOT_FOUND, which covers an absent key, counts as deleted.
    bool written = plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, key) <= plat::ERROR_FILE_NOT_FOUND;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string text;
        // An unspellable path is skipped but keeps its index, so paths a, b, c with b unspellable
        // are stored as values "0" and "2".
        if (!spell(paths[i], &text)) {
            written = false;
            continue;
        }
        // The write comes before `&& written` so later paths are still written after an earlier
        // failure.
        written = SetRegValue(key.c_str(), std::to_string(i).c_str(), text) && written;
    }
    return written;
}

}  // namespace

void read_file_filter(const std::string& agentKey, PageRecord* record) {
    std::uint32_t indexAll = 0, showHidden = 0;
    GetRegValue(agentKey.c_str(), "IndexAll", &indexAll);
    GetRegValue(agentKey.c_str(), "ShowHiddenFiles", &showHidden);
    // Missing values leave 0, so only a stored 1 turns an option on.
    record->indexAll = indexAll == 1;
    record->showHidden = showHidden == 1;
    record->extensions = indexed_extensions(agentKey);
}

bool read_attachments(const std::string& agentKey) {
    std::uint32_t attachments = 0;
    GetRegValue(agentKey.c_str(), "Attachments", &attachments);
    return attachments == 1;
}

bool read_page_record(const std::string& agentKey, const std::string& rootKey, const AgentStrings& strings,
                      const AgentLog& log, PageRecord* record) {
    read_file_filter(agentKey, record);
    record->noExtension = strings.get(STR_NO_EXTENSION);
    record->fixed = fixed_exclusions(log);
    for (const std::string& index : index_directories(log))
        if (!index.empty()) record->fixed.insert(index);
    record->drives = read_mount_points().drives;
    record->home = settings_path(plat::utf8_to_cp1252(plat::user_home_dir()));

    // The filter, fixed folders, drives and home are filled before this check, so the record has
    // them even without a root key.
    if (rootKey.empty()) {
        AGENT_DEBUG(log, "GetRoots(): Empty registry key! Cannot find roots.");
        return false;
    }
    // Attachments are the mail client's: an installation without it has
    // neither value.
    std::uint32_t attachments = 0, partial = 0;
    std::string attachmentDir, root;
    bool read = read_value(agentKey, "Attachments", &attachments) && read_value(agentKey, "EudAttachPath", &attachmentDir);
    record->attachments = attachments == 1;
    record->attachmentDir = settings_path(attachmentDir);
    // Unlike the values read through read_value, a missing Path counts as a failed read.
    read = GetRegValue(rootKey.c_str(), "Path", root) && read;
    // Any case spelling of kComputerName becomes the constant itself, so later comparisons with it
    // can be exact.
    record->rootPath = fold_case(root) == fold_case(kComputerName) ? kComputerName : settings_path(root);
    read = read_value(rootKey, "Partial", &partial) && read;
    record->partial = partial == 1;
    if (record->partial) {
        // The Exclude key must exist only for a partial root; Include is read either way.
        read = RegKeyExists((rootKey + "\\Exclude").c_str()) && read;
        record->exclusions = paths_of_values(rootKey + "\\Exclude");
    }
    for (std::string& path : paths_of_values(rootKey + "\\Include")) record->inclusions.insert(std::move(path));
    return read;
}

bool store_selection(const std::string& agentKey, std::string* rootKey, const StoredSelection& selection,
                     const AgentStrings& strings) {
    std::string root;
    if (!spell(selection.root, &root)) return false;
    if (rootKey->empty()) {
        // Nothing chosen and nowhere to keep it; or the agent's first root.
        if (root.empty()) return true;
        if (!CreateNextRootKey(agentKey.c_str(), root, *rootKey)) return false;
        // The root's number is the text after the last backslash of the new key, so a key ending
        // in "\3" gets a Name ending in " 3".
        const std::string number = rootKey->substr(rootKey->rfind('\\') + 1);
        if (!SetRegValue(rootKey->c_str(), "Name", strings.get(STR_ROOT_NAME) + " " + number)) return false;
    }
    bool written = SetRegValue(rootKey->c_str(), "Path", root);
    // Partial is 1 exactly when some exclusion was collected.
    written = SetRegValue(rootKey->c_str(), "Partial", std::uint32_t{selection.exclusions.empty() ? 0u : 1u}) && written;
    written = write_paths(*rootKey + "\\Exclude", selection.exclusions) && written;
    return write_paths(*rootKey + "\\Include", selection.inclusions) && written;
}
