#include "xstdio.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "abort.h"
#include "os.h"

namespace {

constexpr std::size_t kChains = 1031;
constexpr std::size_t kBufferSize = 8192;
constexpr std::size_t kSequentialBufferSize = 1 << 18;
constexpr std::int64_t kMapLimitStart = 500000;
// Files up to this size are read into memory whole: one read costs less
// than mapping, faulting the pages in and unmapping (the samples and
// checkpoint files a search in a fresh process touches).
constexpr std::int64_t kReadWholeLimit = 65536;

// Up to n bytes at `offset`, fewer only at the file's end or when a read
// fails (*failed): the number read.
std::size_t pread_full(int fd, unsigned char* dst, std::size_t n, std::int64_t offset, bool* failed) {
    *failed = false;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, dst + done, n - done, offset + static_cast<std::int64_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            *failed = got < 0;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// All of a file's bytes into memory; null when they cannot be read.
unsigned char* read_whole(int fd, std::size_t size) {
    auto* bytes = new unsigned char[size];
    bool failed;
    if (pread_full(fd, bytes, size, 0, &failed) == size) return bytes;
    delete[] bytes;
    return nullptr;
}

}  // namespace

struct wx7_xfile {
    wx7_xfile* next;  // chain of the path table
    std::string path;
    int fd;                     // -1 once the whole file is in view
    std::int64_t size;          // -1 when not determined
    const unsigned char* view;  // the whole file, mapped or read into memory, or null
    int streams;
    bool in_memory;             // the view is a copy of the file's bytes, not a mapping
};

// The per-process stream tables: files by path, and the current size limit
// for whole-file mapping (halved whenever a mapping fails).
static struct {
    wx7_xfile* chains[kChains];
    std::int64_t map_limit;
} g_files = {{}, kMapLimitStart};

static std::size_t path_chain(const std::string& path) {
    std::uint32_t h = 0;
    for (unsigned char ch : path) h = h ^ ch ^ (h << 4);
    return h % kChains;
}

static wx7_xfile* find_file(const std::string& path) {
    for (wx7_xfile* f = g_files.chains[path_chain(path)]; f; f = f->next)
        if (f->path == path) return f;
    return nullptr;
}

void wx7_init() { g_files.map_limit = kMapLimitStart; }

static wx7_xfile* open_file(const std::string& path) {
    if (wx7_xfile* f = find_file(path)) return f;
    std::int64_t size = -1;
    int fd = wx7_os_open_read(path, &size);
    if (fd < 0) return nullptr;
    auto* f = new wx7_xfile{nullptr, path, fd, size, nullptr, 0, false};
    if (f->size >= 0 && f->size <= g_files.map_limit) {
        if (f->size == 0) {
            // Nothing to map; an empty window serves every read.
            f->view = reinterpret_cast<const unsigned char*>("");
            wx7_os_close(fd);
            f->fd = -1;
        } else if (f->size <= kReadWholeLimit && (f->view = read_whole(fd, static_cast<std::size_t>(f->size)))) {
            f->in_memory = true;
            wx7_os_close(fd);
            f->fd = -1;
        } else if (const void* view = wx7_os_map(fd, static_cast<std::size_t>(f->size))) {
            f->view = static_cast<const unsigned char*>(view);
            wx7_os_close(fd);
            f->fd = -1;
        } else {
            g_files.map_limit = std::max<std::int64_t>(g_files.map_limit / 2, kBufferSize);
        }
    }
    std::size_t chain = path_chain(path);
    f->next = g_files.chains[chain];
    g_files.chains[chain] = f;
    return f;
}

static int release_file(wx7_xfile* f) {
    if (--f->streams > 0) return 0;
    wx7_xfile** link = &g_files.chains[path_chain(f->path)];
    while (*link != f) link = &(*link)->next;
    *link = f->next;
    int rc = 0;
    if (f->fd >= 0 && wx7_os_close(f->fd) != 0) rc = -1;
    if (f->in_memory) {
        delete[] f->view;
    } else if (f->view && f->size > 0 && wx7_os_unmap(f->view, static_cast<std::size_t>(f->size)) != 0) {
        WX7_ABORT(WX7_E_UNMAP, f->path.c_str());
    }
    delete f;
    return rc;
}

static wx7_xstream* new_stream(wx7_xfile* f, std::size_t buffer_size) {
    auto* s = new wx7_xstream{};
    s->file = f;
    f->streams++;
    if (f->view) {
        s->base = s->cur = f->view;
        s->end = f->view + f->size;
    } else {
        s->buffer = new unsigned char[buffer_size];
        s->buffer_size = buffer_size;
        s->base = s->cur = s->end = s->buffer;
    }
    s->base_offset = 0;
    return s;
}

wx7_xstream* wx7_xfopen(const std::string& path, const char* mode) {
    if (path.empty() || !mode || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rb") != 0))
        return nullptr;
    wx7_xfile* f = open_file(path);
    return f ? new_stream(f, kBufferSize) : nullptr;
}

wx7_xstream* wx7_xfopen_sequential(const std::string& path) {
    wx7_xfile* f = path.empty() ? nullptr : open_file(path);
    return f ? new_stream(f, kSequentialBufferSize) : nullptr;
}

wx7_xstream* wx7_xdup(wx7_xstream* stream) {
    if (!stream) return nullptr;
    wx7_xstream* s = new_stream(stream->file, stream->buffer_size);
    wx7_xseek(s, wx7_xtell(stream), SEEK_SET);
    return s;
}

int wx7_xfclose(wx7_xstream* s) {
    if (!s) return -1;
    int rc = release_file(s->file);
    delete[] s->buffer;
    delete s;
    return rc;
}

int wx7_xfill(wx7_xstream* s) {
    const std::int64_t pos = wx7_xtell(s);
    wx7_xfile* f = s->file;
    if (f->view) {
        if (pos < f->size) {
            s->base = f->view;
            s->base_offset = 0;
            s->cur = f->view + pos;
            s->end = f->view + f->size;
            return *s->cur++;
        }
        s->eof = true;
        return -1;
    }
    ssize_t got;
    do got = ::pread(f->fd, s->buffer, s->buffer_size, pos);
    while (got < 0 && errno == EINTR);
    s->base = s->cur = s->buffer;
    s->base_offset = pos;
    if (got <= 0) {
        s->end = s->buffer;
        if (got < 0)
            s->error = true;
        else
            s->eof = true;
        return -1;
    }
    s->end = s->buffer + got;
    return *s->cur++;
}

static std::int64_t get_le(wx7_xstream* s, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        int c = wx7_xgetc(s);
        if (c < 0) return -1;
        if (i < 4) value |= static_cast<std::uint32_t>(c) << (8 * i);
    }
    return value;
}

std::int64_t wx7_xget16(wx7_xstream* s) { return get_le(s, 2); }
std::int64_t wx7_xget24(wx7_xstream* s) { return get_le(s, 3); }
std::int64_t wx7_xget32(wx7_xstream* s) { return get_le(s, 4); }
std::int64_t wx7_xget64low(wx7_xstream* s) { return get_le(s, 8); }

// A read of a buffer's size or more goes straight to the caller's memory;
// the window is left empty at the position after it.
static std::size_t read_direct(wx7_xstream* s, unsigned char* dst, std::size_t n) {
    const std::int64_t pos = wx7_xtell(s);
    bool failed;
    const std::size_t done = pread_full(s->file->fd, dst, n, pos, &failed);
    if (done < n) (failed ? s->error : s->eof) = true;
    s->base = s->cur = s->end = s->buffer;
    s->base_offset = pos + static_cast<std::int64_t>(done);
    return done;
}

std::size_t wx7_xread(wx7_xstream* s, void* out, std::size_t n) {
    auto* dst = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < n) {
        std::size_t avail = static_cast<std::size_t>(s->end - s->cur);
        if (avail == 0 && s->buffer && n - done >= s->buffer_size) return done + read_direct(s, dst + done, n - done);
        if (avail == 0) {
            int c = wx7_xfill(s);
            if (c < 0) break;
            dst[done++] = static_cast<unsigned char>(c);
            continue;
        }
        std::size_t take = std::min(avail, n - done);
        std::memcpy(dst + done, s->cur, take);
        s->cur += take;
        done += take;
    }
    return done;
}

std::size_t wx7_xpread(wx7_xstream* s, std::int64_t offset, void* out, std::size_t n) {
    wx7_xfile* f = s->file;
    auto* dst = static_cast<unsigned char*>(out);
    if (f->view) {
        if (offset < 0 || offset >= f->size) return 0;
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), f->size - offset));
        std::memcpy(dst, f->view + offset, take);
        return take;
    }
    if (offset < 0) return 0;
    const std::int64_t window = s->end - s->base;
    if (offset >= s->base_offset && offset + static_cast<std::int64_t>(n) <= s->base_offset + window) {
        std::memcpy(dst, s->base + (offset - s->base_offset), n);
        return n;
    }
    bool failed;
    const std::size_t done = pread_full(f->fd, dst, n, offset, &failed);
    if (failed) s->error = true;
    return done;
}

int wx7_xseek(wx7_xstream* s, std::int64_t offset, int whence) {
    std::int64_t target;
    switch (whence) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = wx7_xtell(s) + offset; break;
        case SEEK_END:
            if (s->file->size < 0) return -1;
            target = s->file->size + offset;
            break;
        default: return -1;
    }
    if (target < 0) return -1;
    s->eof = false;
    if (target >= s->base_offset && target <= s->base_offset + (s->end - s->base)) {
        s->cur = s->base + (target - s->base_offset);
        return 0;
    }
    // Outside the window: start an empty one there; the next read fills it.
    const unsigned char* anchor = s->buffer ? s->buffer : s->file->view;
    s->base = s->cur = s->end = anchor;
    s->base_offset = target;
    return 0;
}

std::int64_t wx7_xsize(const wx7_xstream* s) { return s->file->size; }
const std::string& wx7_xpath(const wx7_xstream* s) { return s->file->path; }
bool wx7_xwhole(const wx7_xstream* s) { return s->file->view != nullptr; }

bool wx7_xis_open(const std::string& path) { return find_file(path) != nullptr; }

void wx7_xcheck_unopened(const std::string& path) {
    if (wx7_xis_open(path)) WX7_ABORT(WX7_E_STILL_OPEN, path.c_str());
}

// ---- write streams ----

wx7_sync_batch::~wx7_sync_batch() {
    for (const File& f : files_) wx7_os_close(f.fd);
}

void wx7_sync_batch::hold(int fd, const std::string& path) { files_.push_back({fd, path}); }

void wx7_sync_batch::sync() {
    while (!files_.empty()) {
        const File f = files_.back();
        files_.pop_back();
        const bool synced = ::fdatasync(f.fd) == 0;
        if (wx7_os_close(f.fd) != 0 || !synced) WX7_ABORT(WX7_E_WRITE, f.path.c_str());
    }
}

wx7_wstream* wx7_wopen(const std::string& path, wx7_durability durability) {
    wx7_xcheck_unopened(path);
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) WX7_ABORT(WX7_E_CREATE, path.c_str());
    auto* w = new wx7_wstream;
    w->fd = fd;
    w->path = path;
    w->flushed = 0;
    w->used = 0;
    w->failed = false;
    w->durability = durability;
    return w;
}

int wx7_wflush(wx7_wstream* w) {
    const unsigned char* p = w->buf;
    std::size_t left = w->used;
    while (left > 0 && !w->failed) {
        ssize_t put = ::write(w->fd, p, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            w->failed = true;
            break;
        }
        p += put;
        left -= static_cast<std::size_t>(put);
    }
    w->flushed += w->used;
    w->used = 0;
    return w->failed ? -1 : 0;
}

void wx7_wwrite(wx7_wstream* w, const void* data, std::size_t n) {
    auto* src = static_cast<const unsigned char*>(data);
    while (n > 0) {
        if (w->used == sizeof w->buf) wx7_wflush(w);
        std::size_t take = std::min(n, sizeof w->buf - w->used);
        std::memcpy(w->buf + w->used, src, take);
        w->used += take;
        src += take;
        n -= take;
    }
}

int wx7_wclose(wx7_wstream* w) {
    int rc = wx7_wflush(w);
    if (rc == 0 && w->durability.batch) {
        w->durability.batch->hold(w->fd, w->path);
    } else {
        if (rc == 0 && !w->durability.scratch && ::fdatasync(w->fd) != 0) rc = -1;
        if (wx7_os_close(w->fd) != 0) rc = -1;
    }
    delete w;
    return rc;
}

void wx7_wdiscard(wx7_wstream* w) {
    wx7_os_close(w->fd);
    delete w;
}

void wx7_wfinish(wx7_wstream_ptr& w) {
    std::string path = w->path;
    if (wx7_wclose(w.release()) != 0) WX7_ABORT(WX7_E_WRITE, path.c_str());
}

wx7_wstream_ptr wx7_copy(const std::string& from, const std::string& to, wx7_durability durability) {
    int in = wx7_os_open_read(from);
    if (in < 0) return nullptr;
    wx7_wstream_ptr out(wx7_wopen(to, durability));
    for (;;) {
        if (out->used == sizeof out->buf && wx7_wflush(out.get()) != 0) break;
        ssize_t got = ::read(in, out->buf + out->used, sizeof out->buf - out->used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            out->failed = true;
            break;
        }
        if (got == 0) break;
        out->used += static_cast<std::size_t>(got);
    }
    wx7_os_close(in);
    if (out->failed || wx7_wflush(out.get()) != 0) return nullptr;
    return out;
}

void wx7_truncate(const std::string& path, wx7_durability durability) {
    wx7_wstream_ptr w(wx7_wopen(path, durability));
    wx7_wfinish(w);
}
