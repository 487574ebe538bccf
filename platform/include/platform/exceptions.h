// The file and memory exceptions the engine core raises and the indexer
// catches. Causes keep the numbering the log texts of the common library use.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace plat {

class FileException : public std::runtime_error {
public:
    enum Cause : int {
        none = 0,
        generic = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    // `os_error` is the errno value behind the failure, or -1 when none is known.
    FileException(Cause cause, std::int32_t os_error = -1, std::string file_name = {});

    Cause cause() const { return cause_; }
    std::int32_t os_error() const { return os_error_; }
    const std::string& file_name() const { return file_name_; }

private:
    Cause cause_;
    std::int32_t os_error_;
    std::string file_name_;
};

class MemoryException : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

}  // namespace plat
