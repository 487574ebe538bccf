#include "mail_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

struct Entry {
    std::string name;
    bool directory = false;
    bool regular = false;
};

// The entries of a directory (links followed), sorted by name; "." and ".."
// left out.
std::vector<Entry> list_directory(const std::string& path) {
    std::vector<Entry> entries;
    DIR* dir = opendir(path.c_str());
    if (!dir) return entries;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
        struct stat st {};
        if (fstatat(dirfd(dir), name, &st, 0) != 0) continue;
        entries.push_back({name, S_ISDIR(st.st_mode), S_ISREG(st.st_mode)});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Marks a directory as listed; false when it was already.
bool first_visit(const std::string& path, SeenDirectories* seen) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    return seen->insert({st.st_dev, st.st_ino}).second;
}

bool is_maildir_part(const std::string& name) { return name == "cur" || name == "new" || name == "tmp"; }

bool all_digits(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Maildir++ folders: the dotted directories of the store root that are
// Maildirs, with the dotted name of the folder each one lies below (the
// longest dotted prefix that is itself such a folder, "" for the top).
std::map<std::string, std::string> dotted_folders(const std::string& root) {
    std::map<std::string, std::string> parents;
    for (const Entry& entry : list_directory(root))
        if (entry.directory && entry.name.size() > 1 && entry.name[0] == '.' && is_maildir(root + "/" + entry.name))
            parents[entry.name] = "";
    for (auto& [name, parent] : parents) {
        for (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0; dot = name.rfind('.', dot - 1)) {
            if (parents.count(name.substr(0, dot))) {
                parent = name.substr(0, dot);
                break;
            }
        }
    }
    return parents;
}

// The folders of a Maildir tree below `folder`: Maildir++ folders (of the
// top and of dotted folders), then nested directories that are Maildirs or
// hold Maildirs directly.
void maildir_children(const MailStore& store, const MailFolder& folder, std::vector<MailFolder>* out) {
    const bool top = folder.path == store.path;
    if (top || !folder.dotName.empty()) {
        for (const auto& [name, parent] : dotted_folders(store.path)) {
            if (parent != folder.dotName) continue;
            const std::string shown = name.substr(parent.size() + 1);
            out->push_back({store.path + "/" + name, shown, FolderKind::maildir, name});
        }
    }
    for (const Entry& entry : list_directory(folder.path)) {
        if (!entry.directory || entry.name[0] == '.' || is_maildir_part(entry.name)) continue;
        const std::string path = folder.path + "/" + entry.name;
        if (is_maildir(path)) {
            out->push_back({path, entry.name, FolderKind::maildir, ""});
            continue;
        }
        const std::vector<Entry> inner = list_directory(path);
        if (std::any_of(inner.begin(), inner.end(), [&](const Entry& e) {
                return e.directory && e.name[0] != '.' && is_maildir(path + "/" + e.name);
            }))
            out->push_back({path, entry.name, FolderKind::none, ""});
    }
}

// The folders of an mbox tree in `directory`: mbox files and Maildir
// folders (whose sub-folders lie in "<name>.sbd"), ".sbd" directories
// without their folder, and plain directories.
void mbox_tree_children(const std::string& directory, std::vector<MailFolder>* out) {
    const std::vector<Entry> entries = list_directory(directory);
    auto has_folder = [&](const std::string& name) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
    };
    for (const Entry& entry : entries) {
        if (entry.name[0] == '.') continue;
        const std::string path = directory + "/" + entry.name;
        if (entry.regular) {
            if (is_mbox_file(path)) out->push_back({path, entry.name, FolderKind::mbox, ""});
        } else if (entry.directory) {
            const bool sbd = entry.name.size() > 4 && entry.name.ends_with(".sbd");
            const std::string stem = sbd ? entry.name.substr(0, entry.name.size() - 4) : entry.name;
            if (sbd && has_folder(stem)) continue;  // the sub-folders of a folder beside it
            if (!sbd && is_maildir(path))
                out->push_back({path, entry.name, FolderKind::maildir, ""});
            else
                out->push_back({path, stem, FolderKind::none, ""});
        }
    }
    std::sort(out->begin(), out->end(), [](const MailFolder& a, const MailFolder& b) { return a.name < b.name; });
}

}  // namespace

bool is_maildir(const std::string& path) { return is_directory(path + "/cur"); }

bool is_mbox_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    char start[5] = {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t got = regular ? pread(fd, start, sizeof start, 0) : -1;
    close(fd);
    if (got == 5) return std::memcmp(start, "From ", 5) == 0;
    const std::size_t slash = path.rfind('/');
    return got == 0 && path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos;
}

StoreKind store_kind_of(const std::string& path) {
    if (!is_directory(path)) return StoreKind::mboxFile;
    if (is_maildir(path) || !dotted_folders(path).empty()) return StoreKind::maildir;
    for (const Entry& entry : list_directory(path)) {
        if (entry.name == ".mh_sequences" || (entry.regular && all_digits(entry.name))) return StoreKind::mh;
        if (entry.directory && entry.name[0] != '.' && is_maildir(path + "/" + entry.name)) {
            // Maildirs in plain directories: a tree of Maildirs, unless mbox
            // files lie beside them (a mail client's mixed account folder).
            bool mbox = false;
            for (const Entry& other : list_directory(path))
                mbox = mbox || (other.regular && is_mbox_file(path + "/" + other.name));
            return mbox ? StoreKind::mboxTree : StoreKind::maildir;
        }
    }
    return StoreKind::mboxTree;
}

MailFolder top_folder(const MailStore& store) {
    switch (store.kind) {
        case StoreKind::maildir:
            return {store.path, store.name, is_maildir(store.path) ? FolderKind::maildir : FolderKind::none, ""};
        case StoreKind::mh: return {store.path, store.name, FolderKind::mh, ""};
        case StoreKind::mboxTree: return {store.path, store.name, FolderKind::none, ""};
        case StoreKind::mboxFile: return {store.path, store.name, FolderKind::mbox, ""};
    }
    return {};
}

std::vector<MailFolder> sub_folders(const MailStore& store, const MailFolder& folder, SeenDirectories* seen) {
    std::vector<MailFolder> folders;
    switch (store.kind) {
        case StoreKind::maildir:
            if (first_visit(folder.path, seen)) maildir_children(store, folder, &folders);
            break;
        case StoreKind::mh:
            if (!first_visit(folder.path, seen)) break;
            for (const Entry& entry : list_directory(folder.path))
                if (entry.directory && entry.name[0] != '.')
                    folders.push_back({folder.path + "/" + entry.name, entry.name, FolderKind::mh, ""});
            break;
        case StoreKind::mboxTree: {
            // A folder that is a file or a Maildir keeps its sub-folders in
            // "<name>.sbd"; a plain directory holds them itself.
            const std::string directory = folder.kind == FolderKind::none ? folder.path : folder.path + ".sbd";
            if (is_directory(directory) && first_visit(directory, seen)) mbox_tree_children(directory, &folders);
            break;
        }
        case StoreKind::mboxFile: break;
    }
    return folders;
}
