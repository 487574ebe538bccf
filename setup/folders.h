// The folders the file agent indexes (its roots, "Roots\<number>" under
// "Agents\File"), as the installer and ksd_setup list, add and remove them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace installer {

struct Folder {
    std::string number;  // the root key's last component
    std::string path;    // UTF-8
};

// A directory as a root keeps it: absolute, without "." and ".." and a
// trailing "/" (*path, UTF-8) and in the settings store's Windows-1252
// (*stored). 0, or a system error number with a text for the user in
// *problem: not a directory, or a name Windows-1252 cannot spell.
std::uint32_t folder_path(const std::string& directory, std::string* path, std::string* stored,
                          std::string* problem);

// Makes the next numbered root of an agent ("NextRoot", from 1) for a path
// in the store's Windows-1252, with its display name. 0 or the store's error.
std::uint32_t new_root(const std::string& agentKey, const std::string& stored, const std::string& name);

// The name of the file agent's next root: "Document Store <number>".
std::string next_folder_name();

// The folders to index, in the order of their numbers.
std::vector<Folder> list_folders();

// Adds the directory as a folder to index unless it is one already
// (*added tells). 0, or an error with a text in *problem.
std::uint32_t add_folder(const std::string& directory, bool* added, std::string* problem);

// The folder with that number or that path (made absolute). False when
// there is none.
bool find_folder(const std::string& numberOrPath, Folder* found);

// Takes out the folder with that number or that path; *removed is what it
// was. 0, or ERROR_FILE_NOT_FOUND when no folder is named so, or another
// error of the settings store.
std::uint32_t remove_folder(const std::string& numberOrPath, Folder* removed);

}  // namespace installer
