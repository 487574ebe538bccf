// The engine's buffered file streams.
//
// Read streams (wx7_xstream): every reader of index, data and location-map
// files goes through them. All streams on one path share one file object;
// a file of at most 65536 bytes is read into memory whole, one of at most
// 500000 bytes is mapped whole, and the descriptor is closed; larger ones
// are read through an 8192-byte buffer per stream (262144 bytes
// for a stream that walks its file from start to end). Reads past the end
// return -1 and set the end flag.
//
// Write streams (wx7_wstream): index and data files are written once, in
// order, through a private buffer; closing flushes and makes the file durable.
// A file is never created or truncated while a read stream of this process
// has it open (wx7_abort code 8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct wx7_xfile;

struct wx7_xstream {
    const unsigned char* cur;   // next byte of the window
    const unsigned char* end;   // end of the window's valid bytes
    const unsigned char* base;  // start of the window
    std::int64_t base_offset;   // file offset of `base`
    wx7_xfile* file;
    unsigned char* buffer;      // own buffer; null for a file held whole
    std::size_t buffer_size;
    bool eof;
    bool error;
};

// One-time set-up of the stream tables (library start-up).
void wx7_init();

// Opens a read stream; mode must be "r" or "rb". Null when the path is
// empty, the mode is another, or the file cannot be opened.
wx7_xstream* wx7_xfopen(const std::string& path, const char* mode);

// A read stream for walking a file from start to end: its larger buffer
// saves most of the reads of a long file. Null when the file cannot be opened.
wx7_xstream* wx7_xfopen_sequential(const std::string& path);

// A second, independent stream on the same file; null on failure.
wx7_xstream* wx7_xdup(wx7_xstream* stream);

// 0, or -1 when the file object cannot be released cleanly.
int wx7_xfclose(wx7_xstream* stream);

// Refills the window; the next byte or -1. Use wx7_xgetc.
int wx7_xfill(wx7_xstream* stream);

inline int wx7_xgetc(wx7_xstream* s) { return s->cur < s->end ? *s->cur++ : wx7_xfill(s); }

// Little-endian unsigned numbers of 2, 3 and 4 bytes; the low 32 bits of an
// 8-byte number. -1 at end of file.
std::int64_t wx7_xget16(wx7_xstream* s);
std::int64_t wx7_xget24(wx7_xstream* s);
std::int64_t wx7_xget32(wx7_xstream* s);
std::int64_t wx7_xget64low(wx7_xstream* s);

// Up to n bytes; the number read.
std::size_t wx7_xread(wx7_xstream* s, void* out, std::size_t n);

// Up to n bytes at `offset`, leaving the stream's position and window as
// they are: from the mapping or the window when they hold them, otherwise
// read from the file for this request alone. The number read.
std::size_t wx7_xpread(wx7_xstream* s, std::int64_t offset, void* out, std::size_t n);

// whence: SEEK_SET, SEEK_CUR, SEEK_END. 0, or -1 (the position is kept).
int wx7_xseek(wx7_xstream* s, std::int64_t offset, int whence);

inline std::int64_t wx7_xtell(const wx7_xstream* s) { return s->base_offset + (s->cur - s->base); }

// Size of the file (-1 when it could not be determined), its path, and
// whether it is served whole from memory (read or mapped).
std::int64_t wx7_xsize(const wx7_xstream* s);
const std::string& wx7_xpath(const wx7_xstream* s);
bool wx7_xwhole(const wx7_xstream* s);

// Whether some read stream of this process has the path open.
bool wx7_xis_open(const std::string& path);

// wx7_abort code 8 with the path when a read stream has it open.
void wx7_xcheck_unopened(const std::string& path);

struct wx7_xstream_closer {
    void operator()(wx7_xstream* s) const { wx7_xfclose(s); }
};
using wx7_xstream_ptr = std::unique_ptr<wx7_xstream, wx7_xstream_closer>;

// ---- write streams ----

// Written files waiting to be made durable together: a commit syncs all the
// files it wrote right before it publishes them, which costs the file system
// one journal commit instead of one per file. Whatever a batch still holds
// when it is destroyed (a commit that failed) is closed unsynced.
class wx7_sync_batch {
public:
    wx7_sync_batch() = default;
    wx7_sync_batch(const wx7_sync_batch&) = delete;
    wx7_sync_batch& operator=(const wx7_sync_batch&) = delete;
    ~wx7_sync_batch();

    // Takes over an open descriptor of a written file.
    void hold(int fd, const std::string& path);

    // Makes every held file durable and closes it. wx7_abort code 3 with
    // the path of a file that could not be made durable.
    void sync();

private:
    struct File {
        int fd;
        std::string path;
    };
    std::vector<File> files_;
};

// When a written file is made durable: as it is closed (the default), with
// a batch, or never (a scratch file: it belongs to an entry that stays free,
// so no one reads it after a crash).
struct wx7_durability {
    wx7_sync_batch* batch = nullptr;
    bool scratch = false;
};
inline constexpr wx7_durability WX7_SCRATCH{nullptr, true};

struct wx7_wstream {
    int fd;
    std::string path;
    std::uint64_t flushed;  // bytes already handed to the file
    std::size_t used;       // bytes in buf
    bool failed;
    wx7_durability durability;
    unsigned char buf[1 << 16];
};

// Creates or truncates a file for writing, after the open-stream check.
// A file that cannot be created is wx7_abort code 1 with the path.
wx7_wstream* wx7_wopen(const std::string& path, wx7_durability durability = {});

// Writes out the buffer: 0, or -1 when the write failed.
int wx7_wflush(wx7_wstream* w);

inline void wx7_wputc(wx7_wstream* w, unsigned char c) {
    if (w->used == sizeof w->buf) wx7_wflush(w);
    w->buf[w->used++] = c;
}
void wx7_wwrite(wx7_wstream* w, const void* data, std::size_t n);

inline std::uint64_t wx7_wtell(const wx7_wstream* w) { return w->flushed + w->used; }

// Flushes, makes the content durable (or hands it to its batch) and
// closes; frees the stream. 0, or -1 when anything failed on the way.
int wx7_wclose(wx7_wstream* w);

// Closes without flushing (error paths); frees the stream.
void wx7_wdiscard(wx7_wstream* w);

struct wx7_wstream_discarder {
    void operator()(wx7_wstream* w) const { wx7_wdiscard(w); }
};
using wx7_wstream_ptr = std::unique_ptr<wx7_wstream, wx7_wstream_discarder>;

// Closes a stream owned by a pointer: wx7_abort code 3 with the path on failure.
void wx7_wfinish(wx7_wstream_ptr& w);

// Copies `from` into a newly created `to` and returns the still open target,
// positioned at its end; null when `from` cannot be read or a write fails.
wx7_wstream_ptr wx7_copy(const std::string& from, const std::string& to, wx7_durability durability = {});

// Creates `path` empty (or truncates it) and closes it; wx7_abort code 1 or 3.
void wx7_truncate(const std::string& path, wx7_durability durability = {});
