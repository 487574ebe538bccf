// The message stores of the local mail system and their folder trees.
//
// A store is one account folder of a mail client or one Maildir root: a
// Maildir tree (nested folders and Maildir++ ".A.B" folders), an MH tree,
// an mbox tree (mbox files with Thunderbird's ".sbd" sub-folder
// directories, plain directories, and Thunderbird's Maildir folders), or a
// single mbox file (the system spool). The top of a store is its top folder.
#pragma once

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

enum class StoreKind { maildir, mh, mboxTree, mboxFile };

// What holds a folder's messages; `none` for a folder that only holds
// other folders.
enum class FolderKind : char { none = 'N', maildir = 'D', mh = 'H', mbox = 'B' };

struct MailStore {
    std::string name;  // display name (UTF-8)
    std::string path;  // the store's directory, or its one mbox file
    StoreKind kind = StoreKind::maildir;
};

struct MailFolder {
    std::string path;     // the folder's directory, or its mbox file
    std::string name;     // display name (UTF-8)
    FolderKind kind = FolderKind::none;
    std::string dotName;  // Maildir++: the folder's directory name below the store root (".A.B")
};

// Directories already listed in one walk, by identity, so that links
// that lead back never loop.
using SeenDirectories = std::set<std::pair<dev_t, ino_t>>;

// The store kind of a path the user named: a regular file is an mbox file;
// a directory with "cur" or Maildir++ folders is a Maildir tree, one with
// numbered messages or ".mh_sequences" an MH tree, any other an mbox tree.
StoreKind store_kind_of(const std::string& path);

MailFolder top_folder(const MailStore& store);

// The folders directly below `folder`, sorted by name. Directories in
// `seen` are passed over; those listed are added. Unreadable directories
// give no folders.
std::vector<MailFolder> sub_folders(const MailStore& store, const MailFolder& folder, SeenDirectories* seen);

// Whether a file is an mbox file: it begins with "From ", or it is empty
// and its name has no "." (a mail client's folder without messages).
bool is_mbox_file(const std::string& path);

// Whether a directory is a Maildir folder (it has "cur").
bool is_maildir(const std::string& path);
