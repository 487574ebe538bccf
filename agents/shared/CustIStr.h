// The attachment stream: how an agent reads a stored object (a mail
// attachment) whose extension a custom converter handles. The object's
// bytes are copied into a private temporary file, converted like a file
// (Custextn.h), and the stream then reads the result.
//
// Use: construct with the agent's converters, Redirect() with the
// extension and a source that delivers the attachment's bytes, then Read,
// Seek and Stat until the stream is destroyed, which deletes its copy.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "Custextn.h"

class CCustomExtIStream {
public:
    // Fills `buffer` with up to `size` bytes of the attachment: the count,
    // 0 at its end, negative on failure.
    using Source = std::function<std::int64_t(void* buffer, std::size_t size)>;

    enum Origin { kSet = 0, kCurrent = 1, kEnd = 2 };

    struct Status {
        std::uint64_t size = 0;
        std::time_t modified = 0, accessed = 0, changed = 0;
        std::string name;  // "CustomExtensionStream", unless no name was asked for
    };

    CCustomExtIStream(CCustomExtension& converters, const AgentLog& log);
    ~CCustomExtIStream();  // closes the file read and deletes the copy
    CCustomExtIStream(const CCustomExtIStream&) = delete;
    CCustomExtIStream& operator=(const CCustomExtIStream&) = delete;

    // Copies the attachment in 1024-byte pieces into the stream's
    // temporary file, converts it, and opens the text version (or the copy
    // when nothing was converted) for reading. False when the copy or the
    // open failed; the caller then keeps reading the attachment itself.
    bool Redirect(std::string_view extension, const Source& source);

    // Up to `size` bytes from the position; a failure is logged and reads
    // as the end (0).
    std::size_t Read(void* buffer, std::size_t size);

    // Moves the position; false (logged) when it cannot be moved, or when
    // nothing was redirected (`*invalid` set: the stream has no file).
    bool Seek(std::int64_t offset, Origin origin, std::uint64_t* position, bool* invalid = nullptr);

    bool Stat(Status* status, bool withName) const;

private:
    CCustomExtension& converters_;
    const AgentLog& log_;
    std::string copy_;  // the temporary copy of the attachment
    int fd_ = -1;       // the file read: the text version or the copy
};
