#include "CustIStr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errors.h"

CCustomExtIStream::CCustomExtIStream(CCustomExtension& converters, const AgentLog& log)
    : converters_(converters), log_(log) {}

CCustomExtIStream::~CCustomExtIStream() {
    if (fd_ >= 0) close(fd_);
    if (!copy_.empty()) unlink(copy_.c_str());
}

bool CCustomExtIStream::Redirect(std::string_view extension, const Source& source) {
    if (fd_ >= 0 || !copy_.empty()) return false;  // redirected once
    std::string path;
    const int out = CCustomExtension::CreatePrivateFile("_", &path);
    if (out < 0) return false;
    copy_ = path;
    char piece[1024];
    bool copied = true;
    for (;;) {
        const std::int64_t got = source(piece, sizeof piece);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(got)) {
            const ssize_t wrote = write(out, piece + done, static_cast<std::size_t>(got) - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                log_.entry(__FILE__, __LINE__, "CCustomExtIStream::Redirect WriteFile failed: %d",
                           static_cast<int>(plat::error_from_errno(errno)));
                close(out);
                return false;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
    close(out);
    if (!copied) return false;
    const std::string text = converters_.CreateTextVersion(extension, copy_);
    fd_ = open(text.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

std::size_t CCustomExtIStream::Read(void* buffer, std::size_t size) {
    if (fd_ < 0) return 0;
    for (;;) {
        const ssize_t got = read(fd_, buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        log_.entry(__FILE__, __LINE__, "CCustomExtIStream::Read failed with error %d",
                   static_cast<int>(plat::error_from_errno(errno)));
        return 0;
    }
}

bool CCustomExtIStream::Seek(std::int64_t offset, Origin origin, std::uint64_t* position, bool* invalid) {
    if (invalid) *invalid = fd_ < 0;
    if (fd_ < 0) return false;
    const int whence = origin == kSet ? SEEK_SET : origin == kCurrent ? SEEK_CUR : SEEK_END;
    const off_t moved = lseek(fd_, static_cast<off_t>(offset), whence);
    if (moved < 0) {
        log_.entry(__FILE__, __LINE__,
                   (offset >> 32) != 0 ? "CCustomExtIStream::Seek SetFilePointer(hi word set) failed with error %d"
                                       : "CCustomExtIStream::Seek SetFilePointer failed with error %d",
                   static_cast<int>(plat::error_from_errno(errno)));
        return false;
    }
    if (position) *position = static_cast<std::uint64_t>(moved);
    return true;
}

bool CCustomExtIStream::Stat(Status* status, bool withName) const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
    status->size = static_cast<std::uint64_t>(st.st_size);
    status->modified = st.st_mtime;
    status->accessed = st.st_atime;
    status->changed = st.st_ctime;
    status->name = withName ? "CustomExtensionStream" : "";
    return true;
}
