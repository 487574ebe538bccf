// The file and memory exceptions.
#include "platform/exceptions.h"

#include <cstring>
#include <utility>

namespace plat {

namespace {

const char* cause_text(FileException::Cause cause) {
    switch (cause) {
        case FileException::none: return "no error";
        case FileException::generic: return "unspecified file error";
        case FileException::fileNotFound: return "file not found";
        case FileException::badPath: return "invalid path";
        case FileException::tooManyOpenFiles: return "too many open files";
        case FileException::accessDenied: return "access denied";
        case FileException::invalidFile: return "invalid file handle";
        case FileException::removeCurrentDir: return "cannot remove the current directory";
        case FileException::directoryFull: return "directory full";
        case FileException::badSeek: return "seek error";
        case FileException::hardIO: return "hardware error";
        case FileException::sharingViolation: return "sharing violation";
        case FileException::lockViolation: return "lock violation";
        case FileException::diskFull: return "disk full";
        case FileException::endOfFile: return "end of file";
    }
    return "unknown file error";
}

std::string describe(FileException::Cause cause, std::int32_t os_error, const std::string& file_name) {
    std::string text = cause_text(cause);
    if (!file_name.empty()) text += ": " + file_name;
    // The operating system's error is an errno value here.
    if (os_error > 0) text += std::string(" (") + std::strerror(os_error) + ")";
    return text;
}

}  // namespace

FileException::FileException(Cause cause, std::int32_t os_error, std::string file_name)
    : std::runtime_error(describe(cause, os_error, file_name)),
      cause_(cause),
      os_error_(os_error),
      file_name_(std::move(file_name)) {}

const char* MemoryException::what() const noexcept { return "out of memory"; }

}  // namespace plat
