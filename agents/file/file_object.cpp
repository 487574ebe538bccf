#include "file_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/codepage.h"
#include "platform/errors.h"

FileObject::~FileObject() {
    if (fd >= 0) close(fd);
    if (namedFd >= 0) close(namedFd);
}

std::string handle_path(const OBJECT_HANDLE* handle) {
    if (!handle) return {};
    const auto* data = reinterpret_cast<const char*>(handle->data);
    return std::string(data, strnlen(data, handle->length));
}

namespace {

// Errors that mean the file is simply not there (any more): no log line.
bool quiet_error(int err) { return err == ENOENT || err == ENOTDIR || err == ENXIO; }

void log_open_error(const AgentLog& log, const std::string& path, int err) {
    if (quiet_error(err)) return;
    log.entry(__FILE__, __LINE__, "OpenObject():Unexpected error in CreateFile(%s). GetLastError = %d\n",
              plat::utf8_to_cp1252(path).c_str(), static_cast<int>(plat::error_from_errno(err)));
}

}  // namespace

std::int32_t file_open(const OBJECT_HANDLE* handle, CCustomExtension& converters, std::unique_ptr<FileObject>* out,
                       const AgentLog& log) {
    out->reset();
    auto file = std::make_unique<FileObject>();
    file->path = handle_path(handle);

    // A FIFO, socket or device named here is refused before it is opened:
    // opening some of them blocks or has effects of its own.
    struct stat st {};
    if (file->path.empty()) return plat::ERROR_INVALID_HANDLE;
    if (stat(file->path.c_str(), &st) != 0) {
        log_open_error(log, file->path, errno);
        return plat::ERROR_INVALID_HANDLE;
    }
    if (!S_ISREG(st.st_mode)) return plat::ERROR_INVALID_HANDLE;

    std::string opened = file->path;
    const std::size_t dot = file->path.rfind('.');
    if (dot != std::string::npos && converters.IsHandled(std::string_view(file->path).substr(dot + 1))) {
        opened = converters.CreateTextVersion(std::string_view(file->path).substr(dot + 1), file->path);
        file->converted = opened != file->path;
    }
    AGENT_DEBUG(log, "Calling CreateFile for %s; Custom = %d", plat::utf8_to_cp1252(opened).c_str(),
                file->converted ? 1 : 0);
    file->fd = open(opened.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file->fd < 0) {
        log_open_error(log, opened, errno);
        return plat::ERROR_INVALID_HANDLE;
    }
    if (file->converted) file->namedFd = open(file->path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        log.entry(__FILE__, __LINE__, "OpenObject: OpenObject() failed. Returning invalid handle.");
        return plat::ERROR_INVALID_HANDLE;
    }
    file->size = static_cast<std::uint64_t>(st.st_size);
    if (file->size == 0) file->position = -1;
    *out = std::move(file);
    return 0;
}

std::int32_t file_read(FileObject& file, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    *count = 0;
    if (file.position < 0) return AGENT_END_OF_DATA;
    const auto position = static_cast<std::uint64_t>(file.position);
    if (position >= file.size) return size == 0 ? 0 : AGENT_END_OF_DATA;
    // The file as it was opened: bytes it gained since are not delivered.
    const std::uint64_t left = file.size - position;
    const std::uint32_t wanted = left < size ? static_cast<std::uint32_t>(left) : size;
    std::uint32_t done = 0;
    while (done < wanted) {
        const ssize_t got = pread(file.fd, buffer + done, wanted - done, static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && done == 0) return AGENT_READ_FAILED;
        if (got <= 0) break;  // shortened since it was opened
        done += static_cast<std::uint32_t>(got);
    }
    if (done == 0 && wanted > 0) return AGENT_END_OF_DATA;
    file.position += done;
    *count = done;
    return 0;
}

std::int32_t file_seek(FileObject& file, std::uint16_t origin, std::int32_t offset) {
    if (origin > 2) return AGENT_BAD_HANDLE;
    if (file.position < 0) return 0;  // empty file: nothing to move
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? file.position : static_cast<std::int64_t>(file.size);
    const std::int64_t target = base + offset;
    // Past the end is allowed (the next read reports the end); before the
    // start there is nothing to read from.
    if (target < 0) return AGENT_READ_FAILED;
    file.position = target;
    return 0;
}

std::int32_t file_tell(const FileObject& file, std::uint32_t* position) {
    *position = file.position < 0 ? 0 : static_cast<std::uint32_t>(file.position);
    return 0;
}
