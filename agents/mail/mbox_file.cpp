/*
 * Walks mbox files and checks stored message positions. MboxScanner reads through a 1 MiB buffer:
 * next_line hands out lines, find_separator skips to the next "From " line that starts a line
 * after an empty one, and next turns each separator into an MboxMessage whose length runs to the
 * following separator. open must succeed before next, and open already finds the first separator.
 * mbox_message_at checks one stored position with pread alone, while mbox_find scans the whole
 * file.
 */
#include "mbox_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "entry_id.h"

namespace {

// Lines longer than this come out of next_line in pieces.
constexpr std::size_t kBufferSize = 1 << 20;

bool empty_line(std::string_view line) { return line == "\n" || line == "\r\n"; }

std::string_view without_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

long read_at(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    ssize_t got;
    do got = pread(fd, buffer, size, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

bool is_from_line(std::string_view line) {
    if (!line.starts_with("From ")) return false;
    line = without_line_end(line);
    // The search starts at 6, past "From " and one more character, so colon - 1 is in range, and
    // colon + 2 < size keeps both following digits in range. For "From x 9:30" the colon at 8 has
    // digits at 7, 9 and 10, so the line matches.
    for (std::size_t colon = line.find(':', 6); colon != std::string_view::npos && colon + 2 < line.size();
         colon = line.find(':', colon + 1)) {
        auto digit = [&](std::size_t at) { return line[at] >= '0' && line[at] <= '9'; };
        if (digit(colon - 1) && digit(colon + 1) && digit(colon + 2)) return true;
    }
    return false;
}

MboxScanner::~MboxScanner() {
    if (fd_ >= 0) close(fd_);
}

bool MboxScanner::open(const std::string& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO or device, and the regular-file check then
    // refuses such files.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return false;
    struct stat st {};
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    buffer_.resize(kBufferSize);
    // previousEmpty_ starts true, so a "From " line at offset 0 counts as a separator.
    pending_ = find_separator();
    return true;
}

bool MboxScanner::next_line(std::string_view* line, std::uint64_t* offset, bool* lineStart) {
    const char* newline = static_cast<const char*>(std::memchr(buffer_.data() + begin_, '\n', end_ - begin_));
    // When no whole line is left, the remainder is moved to the front and the buffer refilled. At
    // end of file, the remainder is handed out as a last, unterminated line.
    if (!newline && !eof_) {
        // Move what is left to the front and fill the rest.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        bufferOffset_ += begin_;
        end_ -= begin_;
        begin_ = 0;
        while (end_ < buffer_.size() && !eof_) {
            ssize_t got;
            do got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
            while (got < 0 && errno == EINTR);
            if (got < 0) failed_ = true;
            if (got <= 0) eof_ = true;
            else end_ += static_cast<std::size_t>(got);
            // Reading stops as soon as a line is whole. A line that fills the whole buffer comes
            // out as a piece, with partial_ set.
            if (std::memchr(buffer_.data(), '\n', end_)) break;
        }
        newline = static_cast<const char*>(std::memchr(buffer_.data(), '\n', end_));
    }
    if (begin_ == end_) return false;
    // Without a newline, the piece runs to the end of the buffer, and the next call's piece then
    // has lineStart false.
    const std::size_t stop = newline ? static_cast<std::size_t>(newline - buffer_.data()) + 1 : end_;
    *line = std::string_view(buffer_.data() + begin_, stop - begin_);
    *offset = bufferOffset_ + begin_;
    *lineStart = !partial_;
    partial_ = !newline;
    begin_ = stop;
    return true;
}

bool MboxScanner::find_separator() {
    std::string_view line;
    std::uint64_t offset = 0;
    bool lineStart = false;
    while (next_line(&line, &offset, &lineStart)) {
        // Only line starts count, so a continuation piece of a long line that happens to begin
        // with "From " is never a separator.
        if (lineStart && previousEmpty_ && is_from_line(line)) {
            pendingOffset_ = offset;
            pendingFrom_ = without_line_end(line);
            previousEmpty_ = false;
            return true;
        }
        if (lineStart) previousEmpty_ = empty_line(line);
    }
    return false;
}

bool MboxScanner::next(MboxMessage* message) {
    if (!pending_ || failed_) return false;
    message->offset = pendingOffset_;
    message->fromLine = pendingFrom_;
    std::string header;
    std::string_view line;
    std::uint64_t offset = 0;
    bool lineStart = false;
    bool inHeader = true;
    // The header runs from the line after the separator to the first empty line. At most
    // kMaxFingerprintHeader bytes are kept for the fingerprint, the same bound read_header
    // applies.
    while (inHeader && next_line(&line, &offset, &lineStart)) {
        if (lineStart && empty_line(line)) {
            inHeader = false;
            // The empty line ending the header lets a "From " line right after it start the next
            // message.
            previousEmpty_ = true;
        } else {
            if (header.size() < kMaxFingerprintHeader)
                header.append(line.substr(0, kMaxFingerprintHeader - header.size()));
            previousEmpty_ = false;
        }
    }
    message->fingerprint = header_fingerprint(header);
    // A file that ends inside a header has no next message.
    pending_ = !inHeader && find_separator();
    // The last message runs to the end of what was read.
    message->length = (pending_ ? pendingOffset_ : bufferOffset_ + end_) - message->offset;
    return !failed_;
}

bool read_header(int fd, std::uint64_t offset, std::string* header) {
    constexpr std::size_t kStep = 8192;
    std::string bytes;
    std::size_t start = std::string::npos;  // where the header begins, once the first line is whole
    for (;;) {
        const std::size_t have = bytes.size();
        bytes.resize(have + kStep);
        const long got = read_at(fd, bytes.data() + have, kStep, offset + have);
        if (got < 0) return false;
        bytes.resize(have + static_cast<std::size_t>(got));
        // Until the first line is whole, its end is unknown. A block that does not begin with
        // "From " has its header from byte 0.
        if (start == std::string::npos) {
            const std::size_t eol = bytes.find('\n');
            if (!bytes.starts_with("From ")) start = 0;
            else if (eol != std::string::npos) start = eol + 1;
        }
        const bool ended = got < static_cast<long>(kStep);
        if (start != std::string::npos) {
            const std::string_view view = std::string_view(bytes).substr(start);
            // The header ends at an empty line: one at its very start, or a newline followed by
            // "\n" or "\r\n".
            const bool blank = view.starts_with("\n") || view.starts_with("\r\n") ||
                               view.find("\n\n") != std::string_view::npos ||
                               view.find("\n\r\n") != std::string_view::npos;
            if (blank || ended || view.size() >= kMaxFingerprintHeader) {
                *header = std::string(view.substr(0, kMaxFingerprintHeader));
                return true;
            }
        } else if (ended || bytes.size() > kMaxFingerprintHeader) {
            *header = std::string();
            return true;
        }
    }
}

bool mbox_message_at(const std::string& path, std::uint64_t offset, std::uint64_t length, std::uint64_t fingerprint) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool found = false;
    struct stat st {};
    // The stored range must be non-empty and inside the file before anything is read.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && length > 0 && offset + length <= std::uint64_t(st.st_size)) {
        // The header and what follows the message: the end of the file, or
        // an empty line and the next "From " line.
        char first[8] = {};
        std::string header;
        if (read_at(fd, first, 5, offset) == 5 && std::string_view(first, 5) == "From " &&
            read_header(fd, offset, &header) && header_fingerprint(header) == fingerprint) {
            const std::uint64_t end = offset + length;
            if (end == std::uint64_t(st.st_size)) {
                found = true;
            } else {
                char next[256] = {};
                // Reading from end - 1 takes the message's last byte, which must be a "\n",
                // followed by a "From " line. A separator longer than the 255 bytes after that is
                // judged on its first part only.
                const ssize_t n = read_at(fd, next, sizeof next, end - 1);
                const std::string_view after(next, n > 0 ? static_cast<std::size_t>(n) : 0);
                const std::size_t eol = after.find('\n', 1);
                found = after.starts_with("\n") &&
                        is_from_line(after.substr(1, eol == std::string_view::npos ? after.npos : eol));
            }
        }
    }
    close(fd);
    return found;
}

bool mbox_find(const std::string& path, std::uint64_t fingerprint, MboxMessage* found) {
    MboxScanner scanner;
    if (!scanner.open(path)) return false;
    // The first match wins, so of several messages with the same header fingerprint the earliest
    // is returned.
    while (scanner.next(found))
        if (found->fingerprint == fingerprint) return true;
    return false;
}
