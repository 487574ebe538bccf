// Messages of an mbox file. A message begins with a "From " line (one that
// carries a time of day) at the start of the file or after an empty line,
// and runs to the next such line or the end of the file. Files are read
// through a fixed buffer, so a file of any size is walked in bounded memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MboxMessage {
    std::uint64_t offset = 0;       // of the "From " line
    std::uint64_t length = 0;       // up to the next message or the end of the file
    std::uint64_t fingerprint = 0;  // of the header (header_fingerprint)
    std::string fromLine;           // without its line end
};

class MboxScanner {
public:
    MboxScanner() = default;
    ~MboxScanner();
    MboxScanner(const MboxScanner&) = delete;
    MboxScanner& operator=(const MboxScanner&) = delete;

    // False when the file cannot be opened.
    bool open(const std::string& path);
    // The next message; false after the last one, or when reading failed
    // (failed() then tells).
    bool next(MboxMessage* message);
    bool failed() const { return failed_; }

private:
    // The next line (with its "\n") starting at *offset; a line longer than
    // the buffer comes in pieces, and only the first piece starts a line.
    bool next_line(std::string_view* line, std::uint64_t* offset, bool* lineStart);
    // Reads lines up to the next separator; false at the end of the file.
    bool find_separator();

    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    std::uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
    bool eof_ = false;
    bool failed_ = false;
    bool partial_ = false;     // the last line given out did not end
    bool previousEmpty_ = true;
    bool pending_ = false;     // a separator was found and not given out yet
    std::uint64_t pendingOffset_ = 0;
    std::string pendingFrom_;
};

// Whether the message of an entry identifier is still where it was: a
// "From " line at `offset` whose header has `fingerprint`, followed after
// `length` bytes by the end of the file or the next message.
bool mbox_message_at(const std::string& path, std::uint64_t offset, std::uint64_t length, std::uint64_t fingerprint);

// Looks through the whole file for the first message with `fingerprint`.
bool mbox_find(const std::string& path, std::uint64_t fingerprint, MboxMessage* found);

// Whether a line is a message separator: "From " and a time of day.
bool is_from_line(std::string_view line);

// Most of a header that a fingerprint covers.
inline constexpr std::size_t kMaxFingerprintHeader = 256 * 1024;

// pread, again when a signal interrupted it.
long read_at(int fd, void* buffer, std::size_t size, std::uint64_t offset);

// The header of the message at `offset` of a file, past a leading "From "
// line, up to its empty line (at most kMaxFingerprintHeader bytes): read a
// few kilobytes at a time, since most headers are small. False when the
// file cannot be read there.
bool read_header(int fd, std::uint64_t offset, std::string* header);
