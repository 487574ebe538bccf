// Directory entries as the file agent sees them, for its walk and for its
// settings page: what an entry is (symbolic links followed), its full path,
// and the listing of one folder.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

enum class EntryKind { file, directory, special, unreadable };

// What an entry of the directory open as `dirFd` is, following symbolic
// links. Only regular files are files: FIFOs, sockets and devices are
// special and never opened (reading a FIFO blocks). *st is filled whenever
// the entry had to be looked at, always for directories.
EntryKind entry_kind(int dirFd, const dirent* entry, struct stat* st);

// "." and "..".
bool is_dot_entry(const char* name);

// A name beginning with "." is hidden.
inline bool is_hidden_name(const char* name) { return name[0] == '.'; }

std::string child_path(const std::string& dir, const char* name);

int open_directory(const std::string& path);

struct FolderEntry {
    std::string name;
    EntryKind kind;
    struct stat st;  // as entry_kind filled it
};

// The entries of a folder other than "." and "..", in the order the file
// system returns them: 0, or the system error of the listing (the entries
// are then cleared).
std::uint32_t read_folder(const std::string& path, std::vector<FolderEntry>* entries);
