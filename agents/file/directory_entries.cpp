#include "directory_entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

EntryKind entry_kind(int dirFd, const dirent* entry, struct stat* st) {
    switch (entry->d_type) {
        case DT_REG: return EntryKind::file;
        case DT_FIFO: case DT_SOCK: case DT_CHR: case DT_BLK: return EntryKind::special;
        default: break;
    }
    if (fstatat(dirFd, entry->d_name, st, 0) != 0) return EntryKind::unreadable;
    if (S_ISDIR(st->st_mode)) return EntryKind::directory;
    return S_ISREG(st->st_mode) ? EntryKind::file : EntryKind::special;
}

bool is_dot_entry(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

std::string child_path(const std::string& dir, const char* name) {
    return dir == "/" ? "/" + std::string(name) : dir + "/" + name;
}

int open_directory(const std::string& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

namespace {

std::uint32_t directory_error(int err) {
    return err == ENOENT || err == ENOTDIR ? plat::ERROR_PATH_NOT_FOUND : plat::error_from_errno(err);
}

}  // namespace

std::uint32_t read_folder(const std::string& path, std::vector<FolderEntry>* entries) {
    entries->clear();
    const int fd = open_directory(path);
    if (fd < 0) return directory_error(errno);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        const int err = errno;
        close(fd);
        return directory_error(err);
    }
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (!is_dot_entry(entry->d_name)) {
            FolderEntry& item = entries->emplace_back(FolderEntry{entry->d_name, EntryKind::file, {}});
            item.kind = entry_kind(dirfd(dir), entry, &item.st);
        }
        errno = 0;
    }
    const int err = errno;
    closedir(dir);
    if (err) {
        entries->clear();
        return directory_error(err);
    }
    return 0;
}
