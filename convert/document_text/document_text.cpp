/*
 * Gets a document's text from the conversion kit, either from a file path or from an object record
 * that starts with RIO_HEADER. For a path, a FileInput record is built whose close, read, seek and
 * tell procedures work on an open descriptor and a tracked position, and ReadObjectText takes over
 * from there. ReadObjectText sets up the kit for the call, opens the document in redirect mode and
 * selects the strings fallback. It then reads the text in pieces until the last piece or an error,
 * and closes the document. The optional lock is held only while the kit calls the object's
 * procedures.
 */
#include "document_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "convkit.h"
#include "ksd_agent.h"

namespace {

// The piece size for each TAReadFirst/TAReadNext call, equal to the worker's TCONV_TEXT_AREA_SIZE
// (0xFFF0).
constexpr std::uint32_t kPiece = 65520;
// GetInputInfo returns this for every request, whatever item is asked for.
constexpr std::int32_t kNoInformation = 42;

// The kit's redirected input over an open file.
struct FileInput {
    RIO_HEADER header;  // first: the kit calls the procedures with this record's address
    int fd;
    // The next read offset: reads use pread, so the descriptor's own offset is never moved, and
    // seeks change only this field.
    std::int64_t position;
    // Taken with lseek at open; it is the base for seek origin 2.
    std::int64_t size;
};

FileInput* Input(void* io) { return static_cast<FileInput*>(io); }

// Setting fd to -1 makes a second close do nothing.
std::int32_t CloseInput(void* io) {
    FileInput* input = Input(io);
    if (input->fd >= 0) ::close(input->fd);
    input->fd = -1;
    return 0;
}

// A read at the end gives AGENT_END_OF_DATA with count 0; a short read is passed on as it is.
std::int32_t ReadInput(void* io, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    FileInput* input = Input(io);
    *count = 0;
    const ssize_t got = ::pread(input->fd, buffer, size, input->position);
    if (got < 0) return AGENT_READ_FAILED;
    if (got == 0) return AGENT_END_OF_DATA;
    input->position += got;
    *count = static_cast<std::uint32_t>(got);
    return 0;
}

// Example: with position 100, origin 1 and offset -30, the new position is 70. A target below 0 is
// refused and the position is left as it was; a target past the end is accepted.
std::int32_t SeekInput(void* io, std::uint16_t origin, std::int32_t offset) {
    FileInput* input = Input(io);
    std::int64_t base;
    switch (origin) {
        case 0: base = 0; break;
        case 1: base = input->position; break;
        case 2: base = input->size; break;
        default: return AGENT_BAD_HANDLE;
    }
    if (base + offset < 0) return AGENT_READ_FAILED;
    input->position = base + offset;
    return 0;
}

std::int32_t TellInput(void* io, std::uint32_t* position) {
    *position = static_cast<std::uint32_t>(Input(io)->position);
    return 0;
}

std::int32_t GetInputInfo(void*, std::uint32_t, void*) { return kNoInformation; }

}  // namespace

KitSession::KitSession() { DAInit(); }

KitSession::~KitSession() { DADeInit(); }

DocumentText ReadDocumentText(const std::string& path) {
    FileInput input{};
    input.header.close = CloseInput;
    input.header.read = ReadInput;
    input.header.seek = SeekInput;
    input.header.tell = TellInput;
    input.header.getInfo = GetInputInfo;
    input.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The negative errno lets DescribeFailure tell it apart from the kit's codes, which are not
    // negative.
    if (input.fd < 0) return {-errno, {}};
    input.size = ::lseek(input.fd, 0, SEEK_END);
    return ReadObjectText(&input);
}

DocumentText ReadObjectText(void* io, std::mutex* objectLock) {
    DocumentText document;
    // Declared before the lock and the handle, so the kit stays set up until DACloseDocument has
    // run.
    KitSession kit;
    // With no mutex the lock is empty, so the `if (calls)` below is false and nothing is locked.
    std::unique_lock<std::mutex> calls = objectLock ? std::unique_lock(*objectLock) : std::unique_lock<std::mutex>();
    DAHANDLE handle = DA_INVALID_HANDLE;
    document.result = DAOpenDocument(&handle, DA_SPEC_REDIRECT, io, 0);
    if (document.result != DA_OK) {
        // The kit did not keep the object, so the object's own close procedure is called through
        // the header at the start of the record.
        static_cast<RIO_HEADER*>(io)->close(io);
        return document;
    }
    // The document holds the object's bytes now; converting needs no object.
    if (calls) calls.unlock();
    const std::uint16_t fallback = DA_FORMAT_STRINGS;
    DASetOption(handle, DA_OPTION_FALLBACK_FORMAT, &fallback, sizeof fallback);
    TAHANDLE text = DA_INVALID_HANDLE;
    document.result = TAOpenText(handle, &text);
    if (document.result == DA_OK) {
        std::string piece(kPiece, '\0');
        std::uint32_t count = 0;
        // Each result's `count` bytes are appended, including those of the piece marked
        // TA_LAST_PIECE. For example, OK, OK, LAST gives three pieces and leaves the result as
        // DA_OK.
        std::int32_t read = TAReadFirst(text, reinterpret_cast<unsigned char*>(piece.data()), kPiece, &count);
        while (read == DA_OK || read == TA_LAST_PIECE) {
            document.text.append(piece, 0, count);
            if (read == TA_LAST_PIECE) break;
            read = TAReadNext(text, reinterpret_cast<unsigned char*>(piece.data()), kPiece, &count);
        }
        // Any other code ends the loop and becomes the result, and the text gathered so far is
        // kept.
        if (read != TA_LAST_PIECE) document.result = read;
        TACloseText(text);
    }
    // Locked again because closing the document calls the object's procedures.
    if (objectLock) calls.lock();
    DACloseDocument(handle);
    return document;
}

std::string DescribeFailure(std::int32_t result) {
    // Negative results are the -errno from opening the file.
    if (result < 0) return std::strerror(-result);
    switch (result) {
        case DA_ERR_READ: return "The file could not be read.";
        case DA_ERR_UNKNOWN_FORMAT: return "The format of the file is not known.";
        case DA_ERR_DAMAGED: return "The document is damaged or incomplete.";
        case DA_ERR_TOO_LARGE: return "The document is too large to be shown.";
        case DA_ERR_PROTECTED: return "The document is protected by a password.";
        case DA_ERR_NO_MEMORY: return "There is not enough memory to show the document.";
        default: return "The document could not be converted (error " + std::to_string(result) + ").";
    }
}
