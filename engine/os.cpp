/*
 * Wraps POSIX calls in small helpers that report failure as -1, false or null instead of an errno,
 * retrying open when it is interrupted. The lock helpers work as a pair: a descriptor from
 * wx7_os_create_lock_file goes to wx7_os_lock, which takes an open-file-description lock on the
 * file's first byte and polls once a second while another holder keeps it. wx7_os_held_file owns a
 * single read descriptor and closes it on destruction or move-assignment; a moved-from object
 * holds -1. Mapping, directory sync and dirname support reading files in place and making renames
 * durable.
 */
#include "os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

int wx7_os_open_read(const std::string& path, std::int64_t* size) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    // A directory opens read-only without error, so it is rejected only after the open, and the
    // descriptor is closed so it does not leak.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (size) *size = st.st_size;
    return fd;
}

int wx7_os_create_lock_file(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

static int set_lock(int fd, short type, bool wait_for_holder) {
    for (;;) {
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        // F_OFD_SETLK never blocks, so this loop does the waiting: it sleeps and retries only on
        // EAGAIN or EACCES, and only when asked to wait. Unlock passes false, so any failure there
        // returns -1 at once.
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
        if (errno == EINTR) continue;
        if (!wait_for_holder || (errno != EAGAIN && errno != EACCES)) return -1;
        ::sleep(1);
    }
}

int wx7_os_lock(int fd) { return set_lock(fd, F_WRLCK, true); }

int wx7_os_unlock(int fd) { return set_lock(fd, F_UNLCK, false); }

int wx7_os_close(int fd) {
    // Linux releases the descriptor even when close reports EINTR.
    return (::close(fd) == 0 || errno == EINTR) ? 0 : -1;
}

int wx7_os_rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

int wx7_os_delete(const std::string& path) {
    struct stat st;
    // lstat examines a symbolic link itself, so a link, even one to a directory, is unlinked
    // rather than refused.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

std::int64_t wx7_os_file_size(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return st.st_size;
}

bool wx7_os_is_directory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool wx7_os_readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool wx7_os_list_directory(const std::string& dir, std::vector<std::string>* names) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    names->clear();
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names->emplace_back(name);
    }
    ::closedir(d);
    return true;
}

wx7_os_held_file::wx7_os_held_file(const std::string& path) : fd_(wx7_os_open_read(path)) {}

wx7_os_held_file::wx7_os_held_file(wx7_os_held_file&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

wx7_os_held_file& wx7_os_held_file::operator=(wx7_os_held_file&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) wx7_os_close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

wx7_os_held_file::~wx7_os_held_file() {
    if (fd_ >= 0) wx7_os_close(fd_);
}

bool wx7_os_held_file::named_by(const std::string& path) const {
    struct stat held, named;
    // Identity is device plus inode, so a path renamed over or replaced gives false even while the
    // held file still exists under another name.
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

const void* wx7_os_map(int fd, std::size_t size) {
    // mmap rejects a zero length, so an empty file yields null, the same value a failure gives.
    if (size == 0) return nullptr;
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    return view == MAP_FAILED ? nullptr : view;
}

int wx7_os_unmap(const void* view, std::size_t size) {
    return ::munmap(const_cast<void*>(view), size) == 0 ? 0 : -1;
}

int wx7_os_sync_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc = ::fsync(fd);
    ::close(fd);
    return rc == 0 ? 0 : -1;
}

std::string wx7_os_dirname(const std::string& path) {
    // Examples: "a/b/c" gives "a/b", "/x" gives "/", "name" gives ".", and "a/b/" gives "a/b".
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
