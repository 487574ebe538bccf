// Operating-system primitives under the engine core: opening, the lock file
// protocol, moving, deleting, examining and mapping files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Read access, the file must exist: a descriptor, or -1. *size, when asked
// for, receives the file's size.
int wx7_os_open_read(const std::string& path, std::int64_t* size = nullptr);

// Creates (or truncates) a lock file for writing: a descriptor, or -1.
int wx7_os_create_lock_file(const std::string& path);

// Locks byte 0 (length 1) of an open lock file, retrying once a second for
// as long as another holder keeps it. 0, or -1 when the lock call itself
// fails. The lock belongs to the open file, so two opens in one process
// exclude each other too.
int wx7_os_lock(int fd);
int wx7_os_unlock(int fd);

// Closes a descriptor, ignoring interruptions: 0 or -1.
int wx7_os_close(int fd);

// Moves `from` to `to`, replacing `to` in one step: 0 or -1.
int wx7_os_rename(const std::string& from, const std::string& to);

// Removes a file; refuses directories. 0, or -1 (a missing file is -1 too).
int wx7_os_delete(const std::string& path);

// Size of a file, or -1 when it cannot be examined.
std::int64_t wx7_os_file_size(const std::string& path);

bool wx7_os_is_directory(const std::string& path);

// Whether this process may open a file for reading.
bool wx7_os_readable(const std::string& path);

// The names of a directory's entries ("." and ".." left out); false when
// the directory cannot be read.
bool wx7_os_list_directory(const std::string& dir, std::vector<std::string>* names);

// A file held open for reading, so that its identity (device and inode)
// cannot pass to another file while it is held; a path can then be asked
// whether it still names it.
class wx7_os_held_file {
public:
    wx7_os_held_file() = default;
    // Holds the file a path names; holds nothing when it cannot be opened.
    explicit wx7_os_held_file(const std::string& path);
    wx7_os_held_file(wx7_os_held_file&& other) noexcept;
    wx7_os_held_file& operator=(wx7_os_held_file&& other) noexcept;
    ~wx7_os_held_file();

    // Whether `path` names the held file now; false when nothing is held.
    bool named_by(const std::string& path) const;

private:
    int fd_ = -1;
};

// Read-only mapping of the first `size` bytes of an open file; null on failure.
const void* wx7_os_map(int fd, std::size_t size);
int wx7_os_unmap(const void* view, std::size_t size);

// Makes a directory's entries (a rename, a new file) durable: 0 or -1.
int wx7_os_sync_directory(const std::string& dir);

// The directory part of a path ("." when it has none).
std::string wx7_os_dirname(const std::string& path);
