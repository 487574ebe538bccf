#include "dataset.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "os.h"
#include "platform/crash_point.h"
#include "xstdio.h"

namespace {

constexpr std::size_t kLineLimit = 8191;
constexpr const char* kTypeWords[] = {"", "index", "data", "locmap", "param"};
constexpr const char* kHeader1 = "#name:index|data|locmap|param:value:";
constexpr const char* kHeader2 = "tier(int):bucket(int):locmap";

// Names are built from letters, so the environment may ask for at most this
// many; larger values are taken as invalid.
constexpr int kMaxTiers = 40;
constexpr int kMaxLetters = 26;

int env_size(const char* name, int fallback, int most) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    int value = 0;
    auto [end, ec] = std::from_chars(text, text + std::char_traits<char>::length(text), value);
    if (ec != std::errc() || *end != '\0' || value < 1 || value > most) return fallback;
    return value;
}

std::string default_layout(int tiers, int slots, int data) {
    std::string text;
    char line[64];
    text += kHeader1;
    text += kHeader2;
    text += '\n';
    for (int t = 0; t < tiers; ++t)
        for (int j = 0; j < slots; ++j) {
            std::snprintf(line, sizeof line, "ind_%c%c:index::%d:%d:\n", 'A' + t, 'a' + j, t, t == 0 ? j - 1 : -1);
            text += line;
        }
    for (int i = 0; i < data; ++i) {
        std::snprintf(line, sizeof line, "dat_%c:data::0:-1:\n", 'A' + i);
        text += line;
    }
    text += "locmap:locmap::0:-1:\n";
    return text;
}

// Reads a whole file: 1, 0 when it is missing, -1 on a read error.
int read_text(const std::string& path, std::string* text) {
    int fd = wx7_os_open_read(path);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    text->clear();
    char buf[65536];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            wx7_os_close(fd);
            return -1;
        }
        if (got == 0) break;
        text->append(buf, static_cast<std::size_t>(got));
    }
    wx7_os_close(fd);
    return 1;
}

// Writes text to a file and makes it durable: 0 or -1.
int write_durable(const std::string& path, const std::string& text) {
    wx7_xcheck_unopened(path);
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    const char* p = text.data();
    std::size_t left = text.size();
    int rc = 0;
    while (left > 0) {
        ssize_t put = ::write(fd, p, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            rc = -1;
            break;
        }
        p += put;
        left -= static_cast<std::size_t>(put);
    }
    if (rc == 0 && ::fsync(fd) != 0) rc = -1;
    if (wx7_os_close(fd) != 0) rc = -1;
    return rc;
}

// Holds "<path>.lock" locked for the life of the object.
class LockFile {
public:
    explicit LockFile(const std::string& path) : fd_(wx7_os_create_lock_file(path + WX7_DATASET_LOCK)) {
        if (fd_ >= 0 && wx7_os_lock(fd_) != 0) {
            wx7_os_close(fd_);
            fd_ = -1;
        }
    }
    ~LockFile() {
        if (fd_ < 0) return;
        wx7_os_unlock(fd_);
        wx7_os_close(fd_);
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

int parse_number(std::string_view field) {
    long value = std::strtol(std::string(field).c_str(), nullptr, 10);
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (value < -0x7FFFFFFF) return -0x7FFFFFFF;
    return static_cast<int>(value);
}

void parse_line(std::string_view line, int number, std::vector<wx7_dataset_entry>* entries) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return;
    line.remove_prefix(start);
    if (line[0] == '#') {
        wx7_dataset_entry comment;
        comment.line = number;
        comment.name = std::string(line);
        if (comment.name.back() != '\n') comment.name += '\n';
        entries->push_back(std::move(comment));
        return;
    }
    line = line.substr(0, line.find_first_of("\r\n"));
    std::string_view fields[6];
    for (int i = 0; i < 6 && !line.empty(); ++i) {
        std::size_t colon = line.find(':');
        fields[i] = line.substr(0, colon);
        line = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    }
    int type = 0;
    for (int t = WX7_INDEX; t <= WX7_PARAM; ++t)
        if (fields[1] == kTypeWords[t]) type = t;
    if (type == 0) return;
    wx7_dataset_entry entry;
    entry.line = number;
    entry.type = type;
    entry.name = std::string(fields[0]);
    if (type == WX7_PARAM) entry.value = std::string(fields[2]);
    entry.tier = parse_number(fields[3]);
    entry.bucket = parse_number(fields[4]);
    std::string_view flags = fields[5];
    while (!flags.empty()) {
        std::size_t comma = flags.find(',');
        if (flags.substr(0, comma) == "locmap") entry.locmap = 1;
        flags = comma == std::string_view::npos ? std::string_view() : flags.substr(comma + 1);
    }
    entries->push_back(std::move(entry));
}

std::vector<wx7_dataset_entry> parse(const std::string& text) {
    std::vector<wx7_dataset_entry> entries;
    std::size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        std::size_t end = eol == std::string::npos ? text.size() : eol + 1;
        if (end - pos > kLineLimit) end = pos + kLineLimit;  // an over-long line reads as several
        parse_line(std::string_view(text).substr(pos, end - pos), ++number, &entries);
        pos = end;
    }
    return entries;
}

std::string format(const wx7_dataset& ds) {
    std::string text;
    char numbers[32];
    for (const auto& e : ds.entries) {
        if (e.type == WX7_COMMENT) {
            text += e.name;
            continue;
        }
        text += e.name;
        text += ':';
        text += kTypeWords[e.type];
        text += ':';
        if (e.type == WX7_PARAM) text += e.value;
        std::snprintf(numbers, sizeof numbers, ":%d:%d:", e.tier, e.bucket);
        text += numbers;
        if (e.locmap) text += "locmap";
        text += '\n';
    }
    return text;
}

wx7_dataset_entry* find_entry(wx7_dataset* ds, std::string_view name) {
    for (auto& e : ds->entries)
        if (e.type != WX7_COMMENT && e.name == name) return &e;
    return nullptr;
}

}  // namespace

std::unique_ptr<wx7_dataset> wx7_dataset_open(const std::string& path, int* create, int tiers, int slots) {
    const bool may_create = create && *create;
    if (create) *create = 0;
    std::string text;
    int found = read_text(path, &text);
    if (found == 0) {
        // A writer may be between replacing steps, or have died there: wait
        // for its lock, then restore the backup if the file is still missing.
        LockFile lock(path);
        if (read_text(path, &text) == 0) wx7_os_rename(path + WX7_DATASET_OLD, path);
    }
    if (found == 0) found = read_text(path, &text);
    if (found == 0 && may_create) {
        if (tiers < WX7_MIN_TIERS) tiers = env_size("WX7_NTIERS", WX7_DEFAULT_TIERS, kMaxTiers);
        if (slots < 1) slots = env_size("WX7_NBUCKETS", WX7_DEFAULT_SLOTS, kMaxLetters);
        const int data = env_size("WX7_NDATA", WX7_DEFAULT_DATA, kMaxLetters);
        if (tiers < WX7_MIN_TIERS) tiers = WX7_MIN_TIERS;
        wx7_xcheck_unopened(path);
        // Written aside and moved into place, so the file is never seen half-written.
        const std::string tmp = path + WX7_DATASET_TMP;
        if (write_durable(tmp, default_layout(tiers, slots, data)) != 0 || wx7_os_rename(tmp, path) != 0)
            return nullptr;
        wx7_os_sync_directory(wx7_os_dirname(path));
        plat::crash_point("dataset-created");
        found = read_text(path, &text);
        if (found == 1) *create = 1;
    }
    if (found != 1) return nullptr;
    auto ds = std::make_unique<wx7_dataset>();
    ds->path = path;
    ds->entries = parse(text);
    return ds;
}

int wx7_dataset_save(wx7_dataset* ds) {
    const std::string tmp = ds->path + WX7_DATASET_TMP;
    if (write_durable(tmp, format(*ds)) != 0) return -1;
    LockFile lock(ds->path);
    if (!lock.held()) return -1;
    // The backup is for directories an older writer left without their
    // parameter file; this save never does, so the copy need not be durable.
    wx7_wstream_ptr backup = wx7_copy(ds->path, ds->path + WX7_DATASET_OLD, WX7_SCRATCH);
    if (!backup || wx7_wclose(backup.release()) != 0) return -1;
    if (wx7_os_rename(tmp, ds->path) != 0) return -1;
    wx7_os_sync_directory(wx7_os_dirname(ds->path));
    return 0;
}

int wx7_dataset_destroy(std::unique_ptr<wx7_dataset> ds, const std::string& dir) {
    // The parameter file goes first: once it is gone nothing refers to the
    // files any more, so a destroy cut short leaves no dataset naming
    // missing files.
    if (wx7_os_delete(ds->path) != 0) return -1;
    plat::crash_point("dataset-destroying");
    for (const auto& e : ds->entries) {
        if (e.type != WX7_INDEX && e.type != WX7_DATA && e.type != WX7_LOCMAP) continue;
        for (const char* suffix : {"", ".1", ".2", ".3"}) wx7_os_delete(wx7_dataset_file(dir, e.name, suffix));
    }
    wx7_os_sync_directory(dir);
    return 0;
}

std::string wx7_dataset_get_param(const wx7_dataset* ds, std::string_view key, std::string_view fallback) {
    for (const auto& e : ds->entries)
        if (e.type == WX7_PARAM && e.name == key) return e.value;
    return std::string(fallback);
}

void wx7_dataset_set_param(wx7_dataset* ds, std::string_view key, std::string_view value) {
    for (auto& e : ds->entries)
        if (e.type == WX7_PARAM && e.name == key) {
            e.value = std::string(value);
            return;
        }
    wx7_dataset_entry param;
    param.type = WX7_PARAM;
    param.name = std::string(key);
    param.value = std::string(value);
    auto at = ds->entries.begin();
    while (at != ds->entries.end() && at->type == WX7_COMMENT) ++at;
    ds->entries.insert(at, std::move(param));
}

void wx7_dataset_set_bucket(wx7_dataset* ds, std::string_view name, int value) {
    if (auto* e = find_entry(ds, name)) e->bucket = value;
}

void wx7_dataset_set_tier(wx7_dataset* ds, std::string_view name, int value) {
    if (auto* e = find_entry(ds, name)) e->tier = value;
}

void wx7_dataset_set_locmap(wx7_dataset* ds, std::string_view name, int value) {
    if (auto* e = find_entry(ds, name)) e->locmap = value;
}

std::string wx7_dataset_file(const std::string& dir, std::string_view name, const char* suffix) {
    std::string path = (!name.empty() && name[0] == '/') ? std::string(name) : dir + "/" + std::string(name);
    return path + suffix;
}

std::string wx7_param_int(std::int32_t value) { return std::to_string(value); }

std::string wx7_param_location(std::int64_t value) {
    if (value == -1) return "$";
    return std::to_string(static_cast<std::uint32_t>(value));
}

std::int32_t wx7_param_parse_int(std::string_view text) { return parse_number(text); }

std::int64_t wx7_param_parse_location(std::string_view text) {
    if (!text.empty() && text[0] == '$') return -1;
    return static_cast<std::uint32_t>(std::strtoul(std::string(text).c_str(), nullptr, 10));
}
