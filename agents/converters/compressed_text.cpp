// A custom converter shipped in the installation's Custom directory: single
// compressed files (.gz, .bz2, .xz) are decompressed, and the conversion kit
// then identifies and converts the file inside (README.gz, manual.html.gz).
// At most kMaxOutput bytes are written, as much as the kit reads of any
// document: a decompression bomb costs bounded time and disk.
#include <bzlib.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kMaxOutput = 64u << 20;
constexpr std::size_t kPiece = 64 * 1024;

// Writes decompressed bytes up to the limit; false when the output fails.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    bool write(const void* data, std::size_t size) {
        size = std::min(size, kMaxOutput - written_);
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t done = ::write(fd_, bytes, size);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) return false;
            bytes += done;
            size -= static_cast<std::size_t>(done);
            written_ += static_cast<std::size_t>(done);
        }
        return true;
    }
    bool full() const { return written_ >= kMaxOutput; }

private:
    int fd_;
    std::size_t written_ = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// gzip, every member of a concatenated file.
bool gunzip(const char* path, Output& out) {
    gzFile file = gzopen(path, "rb");
    if (!file) return false;
    std::vector<char> buffer(kPiece);
    int got;
    bool ok = true;
    while (!out.full() && (got = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
        ok = ok && out.write(buffer.data(), static_cast<std::size_t>(got));
    int error = Z_OK;
    gzerror(file, &error);
    gzclose(file);
    return ok && (error == Z_OK || error == Z_STREAM_END || out.full());
}

bool bunzip(const char* path, Output& out) {
    File file(std::fopen(path, "rb"));
    if (!file) return false;
    int error = BZ_OK;
    BZFILE* stream = BZ2_bzReadOpen(&error, file.get(), 0, 0, nullptr, 0);
    if (error != BZ_OK) return false;
    std::vector<char> buffer(kPiece);
    bool ok = true;
    while (error == BZ_OK && !out.full()) {
        const int got = BZ2_bzRead(&error, stream, buffer.data(), static_cast<int>(buffer.size()));
        if ((error == BZ_OK || error == BZ_STREAM_END) && got > 0)
            ok = ok && out.write(buffer.data(), static_cast<std::size_t>(got));
    }
    const bool ended = error == BZ_STREAM_END || out.full();
    BZ2_bzReadClose(&error, stream);
    return ok && ended;
}

bool unxz(const char* path, Output& out) {
    File file(std::fopen(path, "rb"));
    if (!file) return false;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&stream, 256u << 20, LZMA_CONCATENATED) != LZMA_OK) return false;
    std::vector<std::uint8_t> in(kPiece), buffer(kPiece);
    lzma_ret status = LZMA_OK;
    bool ok = true;
    while (status == LZMA_OK && ok && !out.full()) {
        lzma_action action = LZMA_RUN;
        if (stream.avail_in == 0) {
            stream.next_in = in.data();
            stream.avail_in = std::fread(in.data(), 1, in.size(), file.get());
            if (stream.avail_in == 0) action = LZMA_FINISH;
        }
        stream.next_out = buffer.data();
        stream.avail_out = buffer.size();
        status = lzma_code(&stream, action);
        ok = out.write(buffer.data(), buffer.size() - stream.avail_out);
    }
    lzma_end(&stream);
    return ok && (status == LZMA_STREAM_END || out.full());
}

// The format by its signature, not the name: attachments arrive as copies
// without their name.
enum class Kind { gzip, bzip2, xz, other };

Kind kind_of(const char* path) {
    File file(std::fopen(path, "rb"));
    unsigned char head[6] = {};
    if (!file || std::fread(head, 1, sizeof head, file.get()) != sizeof head) return Kind::other;
    if (head[0] == 0x1F && head[1] == 0x8B) return Kind::gzip;
    if (std::memcmp(head, "BZh", 3) == 0) return Kind::bzip2;
    if (std::memcmp(head, "\xFD" "7zXZ\0", 6) == 0) return Kind::xz;
    return Kind::other;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* ExtensionsSupported() { return "gz;bz2;xz"; }

extern "C" __attribute__((visibility("default"))) int ConvertToText(const char* source, int output) {
    if (!source) return 0;
    Output out(output);
    switch (kind_of(source)) {
    case Kind::gzip: return gunzip(source, out) ? 1 : 0;
    case Kind::bzip2: return bunzip(source, out) ? 1 : 0;
    case Kind::xz: return unxz(source, out) ? 1 : 0;
    case Kind::other: return 0;
    }
    return 0;
}
