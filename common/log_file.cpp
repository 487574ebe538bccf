// The program's diagnostic log file.
//
// Every append opens the file, writes at its end and closes it again under a
// mutex shared by all processes of the same program, so that nothing is
// buffered in a process that may die and appends of concurrent processes
// never mix within one call.
#include "log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/exceptions.h"
#include "platform/home.h"
#include "platform/locale_time.h"
#include "platform/message_box.h"

#ifndef ORVANE_BUILD_ID
#error "ORVANE_BUILD_ID must be defined by the build"
#endif

namespace {

constexpr const char* kExtension = ".LOG";
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kBuildTime = __DATE__ " " __TIME__;
constexpr unsigned kLogWriteFailedText = 15;

std::string file_name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string format_text(const char* format, va_list args) {
    // The text grows to whatever the arguments need: nothing is cut.
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0) return {};
    if (static_cast<std::size_t>(needed) < sizeof small) return std::string(small, static_cast<std::size_t>(needed));
    std::string text(static_cast<std::size_t>(needed), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// A line of the banner or of the completion lines, with its line end.
std::string banner_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string banner_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_text(format, args);
    va_end(args);
    return text + kLineEnd;
}

plat::FileException::Cause cause_of(int err) {
    using C = plat::FileException;
    switch (err) {
    case ENOENT: return C::fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return C::badPath;
    case EMFILE: case ENFILE: return C::tooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: case EROFS: case ETXTBSY: return C::accessDenied;
    case EBADF: return C::invalidFile;
    case ESPIPE: return C::badSeek;
    case EIO: return C::hardIO;
    case EAGAIN: return C::lockViolation;
    case ENOSPC: case EDQUOT: case EFBIG: return C::diskFull;
    default: return C::generic;
    }
}

// Fills the %1!s! and %2!s! inserts of a message text.
std::string fill_inserts(const std::string& text, std::string_view first, std::string_view second) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 5, "%1!s!") == 0) {
            out += first;
            i += 5;
        } else if (text.compare(i, 5, "%2!s!") == 0) {
            out += second;
            i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void report_write_failure(const std::string& logPath, const plat::FileException& error) {
    const int cause = error.cause();
    const std::string causeText = cause >= 1 && cause <= 14 ? LoadCommonString(static_cast<unsigned>(cause)) : "";
    const std::string text =
        fill_inserts(LoadCommonString(kLogWriteFailedText), plat::utf8_to_cp1252(logPath), causeText);
    const std::string program = plat::utf8_to_cp1252(file_name_of(plat::program_path()));
    plat::message_box(text, program.empty() ? "Orvane Search" : program, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void append_to_file(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw plat::FileException(cause_of(errno), errno, path);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw plat::FileException(cause_of(err), err, path);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && errno != EINTR) throw plat::FileException(cause_of(errno), errno, path);
}

}  // namespace

std::string LogFilePathFor(const std::string& programPath, const std::string& directory) {
    const std::string name = file_name_of(programPath);
    // Only the program file's own extension goes; a leading dot marks a
    // hidden file, not an extension.
    const auto dot = name.rfind('.');
    const std::string base = programPath.empty() ? std::string("ORS_MyComputer")
                             : dot != std::string::npos && dot > 0 ? name.substr(0, dot)
                                                                   : name;
    if (!directory.empty()) return directory + "/" + base + kExtension;
    const auto slash = programPath.rfind('/');
    return (slash == std::string::npos ? std::string(".") : programPath.substr(0, slash)) + "/" + base + kExtension;
}

std::string LogDirectory() {
    const std::string directory = plat::orvane_home() + "/log";
    ::mkdir(directory.c_str(), 0700);
    struct stat info;
    const bool usable = ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                        ::access(directory.c_str(), W_OK | X_OK) == 0;
    return usable ? directory : std::string();
}

std::string LogMutexNameFor(const std::string& programPath) {
    std::string title = file_name_of(programPath);
    title = title.substr(0, title.find('.'));
    for (char& c : title)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return title + " KSD_CMN LogFile mutex";
}

CLogFile::CLogFile(const std::string& programPath, const std::string& directory)
    : mutex_(plat::NamedMutex::open(LogMutexNameFor(programPath))), path_(LogFilePathFor(programPath, directory)) {
    ::unlink(path_.c_str());
    RefreshDateAndTime();
    // One append for the whole banner: one trip through the mutex and the
    // file at every program start.
    std::string banner = banner_line("*********************\r\n");
    banner += banner_line("Orvane Search Qe My Computer");
    banner += banner_line("(Build ID %d built on %s)", ORVANE_BUILD_ID, kBuildTime);
    banner += banner_line("\r\nLog file generated on %s at %s.\r\n", date_.c_str(), time_.c_str());
    Write(banner);
}

CLogFile::~CLogFile() {
    RefreshDateAndTime();
    Write(banner_line("%sLogfile completed on %s at %s", kLineEnd, date_.c_str(), time_.c_str()) +
          banner_line("---------------------"));
}

void CLogFile::RefreshDateAndTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return;
    date_ = plat::format_short_date(local);
    time_ = plat::format_time(local);
}

void CLogFile::Append(const char* format, va_list args) { Write(format_text(format, args)); }

void CLogFile::Write(const std::string& text) {
    const bool locked = mutex_ && mutex_->lock(plat::INFINITE) != plat::NamedMutex::Wait::failed;
    try {
        append_to_file(path_, text);
    } catch (const plat::FileException& error) {
        // The text is dropped; the box waits for the user, so the other
        // processes of the program must not wait with it.
        if (locked) mutex_->unlock();
        report_write_failure(path_, error);
        return;
    }
    if (locked) mutex_->unlock();
}
