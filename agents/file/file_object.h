// One open file of the file agent, read through its descriptor at the
// object's own position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Custextn.h"
#include "agent_log.h"
#include "ksd_agent.h"

struct FileObject {
    FileObject() = default;
    ~FileObject();  // closes
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd = -1;                           // the file read
    std::string path;                      // the file the object handle names (file-system bytes)
    bool converted = false;                // the bytes come from a custom converter's text version
    int namedFd = -1;                      // when converted: the named file, for its attributes
    std::uint64_t size = 0;                // at the open; bytes added later are not read
    std::int64_t position = 0;             // -1 marks an empty file
    std::uint32_t tag = AGENT_OBJECT_TAG;

    // The named file, whose date, owner and summary the attributes report.
    int named() const { return converted ? namedFd : fd; }
};

// Opens the regular file named by an object handle: 0, or 6 with *out null.
// Only regular files are opened; a path that does not name one fails
// quietly, like a file that vanished. When a custom converter handles the
// file's extension, its text version is read instead.
std::int32_t file_open(const OBJECT_HANDLE* handle, CCustomExtension& converters, std::unique_ptr<FileObject>* out,
                       const AgentLog& log);

std::int32_t file_read(FileObject& file, unsigned char* buffer, std::uint32_t size, std::uint32_t* count);
std::int32_t file_seek(FileObject& file, std::uint16_t origin, std::int32_t offset);
std::int32_t file_tell(const FileObject& file, std::uint32_t* position);

// The path an object handle names: its bytes up to the first zero, never
// beyond its length.
std::string handle_path(const OBJECT_HANDLE* handle);
