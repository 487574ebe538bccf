#include "enumeration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "directory_entries.h"
#include "drives.h"
#include "file_names.h"
#include "platform/codepage.h"
#include "platform/errors.h"

namespace {

// Invalid access to memory location: like a vanished directory, not worth a line.
constexpr std::uint32_t kErrorNoAccess = 998;

// Directories that are walked only on their own terms, never as part of a tree.
bool is_reserved_dir(const EnumerationSettings& settings, const std::string& path) {
    return path == settings.indexDirs[0] || path == settings.indexDirs[1] ||
           (!settings.attachmentDir.empty() && path == settings.attachmentDir);
}

// A folder whose name begins with "." is hidden: walked while hidden files
// are shown, or when the user checked it on the settings page.
bool walks_folder(const EnumerationSettings& settings, const std::string& path, const char* name) {
    return settings.showHidden || !is_hidden_name(name) || settings.inclusions.contains(path);
}

// Remembers a directory by identity; false when it was queued or listed before.
bool first_visit(Enumeration& walk, const struct stat& st) { return walk.seen.insert({st.st_dev, st.st_ino}).second; }

// Pushes the root and the chain of first entries below it while they are
// directories, so that the deepest one is listed first.
void seed(Enumeration& walk, std::string path) {
    const EnumerationSettings& settings = walk.settings;
    for (;;) {
        if (settings.exclusions.contains(path)) return;
        const int fd = open_directory(path);
        if (fd < 0) return;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !first_visit(walk, st)) {
            close(fd);
            return;
        }
        if (!is_reserved_dir(settings, path)) walk.work.push_back(path);
        DIR* dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            return;
        }
        const dirent* entry = nullptr;
        while ((entry = readdir(dir)) && is_dot_entry(entry->d_name)) {
        }
        struct stat child {};
        const std::string next = entry ? child_path(path, entry->d_name) : std::string();
        const bool descend = entry && entry_kind(dirfd(dir), entry, &child) == EntryKind::directory &&
                             walks_folder(settings, next, entry->d_name);
        closedir(dir);
        if (!descend) return;
        path = next;
    }
}

bool indexable(const Enumeration& walk, const std::string& path, const char* name, EntryKind kind) {
    const EnumerationSettings& settings = walk.settings;
    if (kind == EntryKind::special) return false;
    if (!settings.showHidden && (kind == EntryKind::unreadable || is_hidden_name(name))) return false;
    if (settings.indexAll) return true;
    const std::string extension = plat::utf8_to_cp1252(path_extension(path, walk.noExtension));
    return settings.extensions.contains(fold_case(extension)) && !settings.exclusions.contains(path);
}

// Lists directory `path` into the file list and pushes its subdirectories.
// 0 or the system error of the listing.
std::uint32_t list_directory(Enumeration& walk, const std::string& path) {
    EnumerationSettings& settings = walk.settings;
    settings.exclusions.insert(path);
    walk.files.clear();
    walk.record.position = 0;
    std::vector<FolderEntry> entries;
    if (const std::uint32_t error = read_folder(path, &entries)) return error;
    for (const FolderEntry& entry : entries) {
        std::string child = child_path(path, entry.name.c_str());
        if (entry.kind == EntryKind::directory) {
            if (walks_folder(settings, child, entry.name.c_str()) && !settings.exclusions.contains(child) &&
                !is_reserved_dir(settings, child) && first_visit(walk, entry.st))
                walk.work.push_back(std::move(child));
        } else if (indexable(walk, child, entry.name.c_str(), entry.kind)) {
            walk.files.push_back(std::move(child));
        }
    }
    return 0;
}

// Lists directories from the work list until one yields a file; false when
// the work list runs out.
bool list_next_directory(Enumeration& walk, const AgentLog& log) {
    while (!walk.work.empty()) {
        const std::string path = std::move(walk.work.back());
        walk.work.pop_back();
        const std::uint32_t error = list_directory(walk, path);
        if (error == plat::ERROR_PATH_NOT_FOUND || error == plat::ERROR_INVALID_HANDLE ||
            error == plat::ERROR_BAD_PATHNAME || error == kErrorNoAccess)
            continue;
        if (error) {
            log.entry(__FILE__, __LINE__, "Catching error messages returned from BuildFileList. Error = %d\n",
                      static_cast<int>(error));
            continue;
        }
        if (!walk.files.empty()) return true;
    }
    return false;
}

// Whether the file can be opened for reading now (not locked, not denied).
bool opens(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

void add_attachment_dir(Enumeration& walk, const AgentLog& log) {
    const std::string& dir = walk.settings.attachmentDir;
    if (dir.empty()) {
        AGENT_DEBUG(log, "AddEudAttachDir (): m_dwAttachments = FALSE. Not indexed.");
        return;
    }
    AGENT_DEBUG(log, "AddEudAttachDir (): m_dwAttachments = TRUE. Indexed!");
    const int fd = open_directory(dir);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        AGENT_DEBUG(log, "AddEudAttachDir (): SetCurrentDirectory Failed");
        return;
    }
    close(fd);
    walk.seen.insert({st.st_dev, st.st_ino});
    walk.work.push_back(dir);
    AGENT_DEBUG(log, "AddEudAttachDir (): Added Directory%s\n", plat::utf8_to_cp1252(dir).c_str());
}

}  // namespace

std::uint32_t enumeration_start(Enumeration& walk, const AgentStrings& strings, const AgentLog& log) {
    walk.noExtension = strings.get(STR_NO_EXTENSION);
    const EnumerationSettings& settings = walk.settings;
    if (settings.computerRoot) {
        // Every drive; one that cannot be entered is passed over silently.
        for (const std::string& drive : read_mount_points().drives) seed(walk, drive);
    } else {
        const int fd = settings.rootPath.empty() ? -1 : open_directory(settings.rootPath);
        if (fd < 0) {
            AGENT_DEBUG(log, "%s",
                        format_string(strings.get(STR_INACCESSIBLE), plat::utf8_to_cp1252(settings.rootPath)).c_str());
            return plat::ERROR_PATH_NOT_FOUND;
        }
        close(fd);
        seed(walk, settings.rootPath);
    }
    add_attachment_dir(walk, log);
    return 0;
}

std::uint32_t enumeration_next(Enumeration& walk, OBJECT_HANDLE* object, const AgentLog& log) {
    for (;;) {
        if (walk.record.position >= walk.files.size() && !list_next_directory(walk, log))
            return plat::ERROR_NO_MORE_FILES;
        const std::string& path = walk.files[walk.record.position];
        const std::size_t needed = path.size() + 1;
        if (needed > object->length) {
            object->length = static_cast<std::uint32_t>(needed);
            return plat::ERROR_INSUFFICIENT_BUFFER;
        }
        std::memcpy(object->data, path.c_str(), needed);
        object->length = static_cast<std::uint32_t>(needed);
        ++walk.record.position;
        AGENT_DEBUG(log, "File agent - indexing %s", plat::utf8_to_cp1252(path).c_str());
        if (opens(path)) return 0;
    }
}
