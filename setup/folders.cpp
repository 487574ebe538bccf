/*
 * Keeps the file agent's indexed roots in the settings store. Each root is the key
 * "Roots\<number>" under the file agent's key, holding a Path value and a Name value. Before
 * storing, a path is made absolute and normal and is checked to survive the round trip to
 * Windows-1252. Listing turns the stored paths back into UTF-8 and sorts them by number. Adding
 * skips a path that is already listed; removing finds a root by its number or its path and deletes
 * its key under HKEY_LOCAL_MACHINE.
 */
#include "folders.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace installer {

namespace {

std::string file_agent_key() { return AgentsKeyPath() + "\\File"; }

// The whole text must read as a 32-bit decimal, or the result is 0: "12" gives 12, while "12a" and
// "" give 0.
std::uint32_t number_of(const std::string& text) {
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size() ? number : 0;
}

// Absolute, without "." and ".." and a trailing "/"; "" when the current
// directory cannot be read.
std::string normal_path(const std::string& directory) {
    std::error_code failed;
    std::string path = std::filesystem::absolute(directory, failed).lexically_normal().string();
    if (failed) return {};
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::uint32_t folder_path(const std::string& directory, std::string* path, std::string* stored,
                          std::string* problem) {
    std::error_code failed;
    *path = normal_path(directory);
    if (path->empty() || !std::filesystem::is_directory(*path, failed)) {
        *problem = directory + " is not a directory.";
        return plat::ERROR_PATH_NOT_FOUND;
    }
    *stored = plat::utf8_to_cp1252(*path);
    // A character Windows-1252 has no code for does not come back the same, so such a name is
    // refused rather than stored altered.
    if (plat::cp1252_to_utf8(*stored) != *path) {
        *problem = "The directory " + *path + " has characters the settings store cannot keep.";
        return plat::ERROR_INVALID_NAME;
    }
    return 0;
}

std::uint32_t new_root(const std::string& agentKey, const std::string& stored, const std::string& name) {
    std::uint32_t number = 1;
    // When NextRoot cannot be read, it is written as 1; a failed write ends the call with the
    // store's last error.
    if (!GetRegValue(agentKey.c_str(), "NextRoot", &number) && !SetRegValue(agentKey.c_str(), "NextRoot", number))
        return plat::get_last_error();
    std::string rootKey;
    if (!CreateNextRootKey(agentKey.c_str(), stored, rootKey) || !SetRegValue(rootKey.c_str(), "Name", name))
        return plat::get_last_error();
    return 0;
}

std::string next_folder_name() {
    std::uint32_t number = 1;
    GetRegValue(file_agent_key().c_str(), "NextRoot", &number);
    return "Document Store " + std::to_string(number);
}

std::vector<Folder> list_folders() {
    std::vector<Folder> folders;
    const std::string prefix = file_agent_key() + "\\Roots\\";
    for (const std::string& key : EnumRoots(0)) {
        // Only keys under the file agent's Roots are kept, and the folder's number is what follows
        // the prefix.
        if (!key.starts_with(prefix)) continue;
        std::string path;
        GetRegValue(key.c_str(), "Path", path);
        folders.push_back({key.substr(prefix.size()), plat::cp1252_to_utf8(path)});
    }
    // Sorted by numeric value, so "2" comes before "10"; the stable sort keeps the enumeration
    // order of unreadable numbers, which all count as 0.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const Folder& a, const Folder& b) { return number_of(a.number) < number_of(b.number); });
    return folders;
}

std::uint32_t add_folder(const std::string& directory, bool* added, std::string* problem) {
    *added = false;
    std::string path, stored;
    if (const std::uint32_t error = folder_path(directory, &path, &stored, problem)) return error;
    // An already-listed path returns 0 with *added still false.
    for (const Folder& folder : list_folders())
        if (folder.path == path) return 0;
    // The name is read from NextRoot before new_root runs, because arguments are evaluated before
    // the call.
    if (const std::uint32_t error = new_root(file_agent_key(), stored, next_folder_name())) {
        std::string text;
        GetSystemErrorString(static_cast<int>(error), &text);
        *problem = "The settings store refused the folder: " + text;
        return error;
    }
    *added = true;
    return 0;
}

bool find_folder(const std::string& numberOrPath, Folder* found) {
    // A folder that is gone can still be named by the path it had.
    const std::string path = normal_path(numberOrPath);
    for (const Folder& folder : list_folders()) {
        if (folder.number != numberOrPath && folder.path != path) continue;
        *found = folder;
        return true;
    }
    return false;
}

std::uint32_t remove_folder(const std::string& numberOrPath, Folder* removed) {
    if (!find_folder(numberOrPath, removed)) return plat::ERROR_FILE_NOT_FOUND;
    return plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, file_agent_key() + "\\Roots\\" + removed->number);
}

}  // namespace installer
