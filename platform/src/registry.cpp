// The settings store: registry calls over one hive file per root.
#include "platform/registry.h"

#include "hive_format.h"
#include "platform/errors.h"
#include "platform/home.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>

namespace plat {

struct RegKey {
    const char* hive_file;
    std::string path;  // names from the hive root, joined by '\'
};

namespace {

RegKey machine_root{"machine.reg", ""};
RegKey user_root{"user.reg", ""};

// Keys handed out and not yet closed: a stale or foreign handle is refused
// instead of being followed.
std::mutex handles_mutex;
std::unordered_set<const RegKey*> open_handles;

bool valid(HKEY key) {
    if (key == &machine_root || key == &user_root) return true;
    std::lock_guard lock(handles_mutex);
    return open_handles.count(key) != 0;
}

HKEY new_handle(const RegKey& parent, const std::string& path) {
    auto* key = new RegKey{parent.hive_file, path};
    std::lock_guard lock(handles_mutex);
    open_handles.insert(key);
    return key;
}

std::string hive_path(const RegKey& key) { return orvane_home() + "/registry/" + key.hive_file; }

// A version of a hive file on disk. Writers give every version a modification
// time later than the one before, so the identity changes with every write
// even when an inode number is reused.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const Identity&) const = default;
};

Identity identity_of(const struct stat& info) {
    return {true, info.st_dev, info.st_ino, info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

struct Snapshot {
    Identity identity;
    std::shared_ptr<const hive::Key> root;  // null: the file is malformed
};

std::mutex cache_mutex;
std::map<std::string, Snapshot> cache;
constexpr std::size_t cache_limit = 32;

void remember(const std::string& path, const Snapshot& snapshot) {
    std::lock_guard lock(cache_mutex);
    if (cache.size() >= cache_limit && !cache.count(path)) cache.clear();
    cache[path] = snapshot;
}

bool read_all(int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// The current content of a hive: from the cache while the file is unchanged,
// else read and parsed afresh. A missing file is an empty hive.
std::uint32_t load(const std::string& path, Snapshot* out) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return ERROR_CANTREAD;
        *out = Snapshot{Identity{}, std::make_shared<hive::Key>()};
        return ERROR_SUCCESS;
    }
    {
        std::lock_guard lock(cache_mutex);
        auto found = cache.find(path);
        if (found != cache.end() && found->second.identity == identity_of(info)) {
            *out = found->second;
            return out->root ? ERROR_SUCCESS : ERROR_BADDB;
        }
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? load(path, out) : ERROR_CANTREAD;
    std::string text;
    bool complete = fstat(fd, &info) == 0 && read_all(fd, text);
    close(fd);
    if (!complete) return ERROR_CANTREAD;

    std::string problem;
    std::optional<hive::Key> root = hive::parse(text, &problem);
    Snapshot snapshot{identity_of(info), nullptr};
    if (root) {
        snapshot.root = std::make_shared<const hive::Key>(std::move(*root));
    } else {
        // Said once per damaged version of the file; it is never rewritten.
        std::fprintf(stderr, "settings file %s is damaged (%s); it is left as it is and not used until repaired\n",
                     path.c_str(), problem.c_str());
    }
    remember(path, snapshot);
    *out = snapshot;
    return root ? ERROR_SUCCESS : ERROR_BADDB;
}

std::uint32_t write_error(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case EACCES:
        case EPERM:
        case EROFS: return ERROR_ACCESS_DENIED;
        default: return ERROR_CANTWRITE;
    }
}

bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Writes a new version of the hive: temporary file, fsync, rename, fsync of
// the directory. The caller holds the hive's lock.
std::uint32_t publish(const std::string& path, const std::string& directory, const hive::Key& root,
                      const Identity& previous) {
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return write_error(errno);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t stamp = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (stamp <= previous.mtime_ns) stamp = previous.mtime_ns + 1;
    struct timespec times[2] = {{stamp / 1000000000, stamp % 1000000000}, {stamp / 1000000000, stamp % 1000000000}};
    struct stat info;
    bool ok = write_all(fd, hive::serialize(root)) && futimens(fd, times) == 0 && fsync(fd) == 0 &&
              fstat(fd, &info) == 0;
    int err = errno;
    close(fd);
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        err = ok ? errno : err;
        unlink(temporary.c_str());
        return write_error(err);
    }
    int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    remember(path, Snapshot{identity_of(info), std::make_shared<const hive::Key>(root)});
    return ERROR_SUCCESS;
}

// Applies `change` to the current hive under the hive's exclusive lock and
// publishes the result when it reports a change. Re-reading inside the lock
// makes concurrent writers of other processes see each other's updates.
std::uint32_t modify(const RegKey& key, const std::function<std::uint32_t(hive::Key&, bool*)>& change) {
    std::string directory = orvane_home() + "/registry";
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return write_error(errno);
    std::string path = directory + "/" + key.hive_file;
    int lock_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return write_error(errno);
    while (flock(lock_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    Snapshot current;
    std::uint32_t status = load(path, &current);
    if (status == ERROR_SUCCESS) {
        hive::Key root = *current.root;
        bool changed = false;
        status = change(root, &changed);
        if (status == ERROR_SUCCESS && changed) status = publish(path, directory, root, current.identity);
    }
    close(lock_fd);  // releases the lock
    return status;
}

// Splits a key path given by a caller; a single trailing '\' is allowed.
bool split(std::string_view path, std::vector<std::string>* names) {
    if (path.ends_with('\\')) path.remove_suffix(1);
    if (path.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find('\\', start);
        std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (name.empty()) return false;
        names->emplace_back(name);
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::vector<std::string> names_of(const RegKey& key) {
    std::vector<std::string> names;
    split(key.path, &names);
    return names;
}

template <typename K>
K* walk(K* key, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!key) return nullptr;
        key = hive::find_child(*key, name);
    }
    return key;
}

std::string join(const std::string& base, const std::vector<std::string>& names) {
    std::string path = base;
    for (const std::string& name : names) path += (path.empty() ? "" : "\\") + name;
    return path;
}

// The key a handle names, in a snapshot taken for reading.
std::uint32_t read_key(HKEY handle, Snapshot* snapshot, const hive::Key** key) {
    if (!valid(handle)) return ERROR_INVALID_HANDLE;
    std::uint32_t status = load(hive_path(*handle), snapshot);
    if (status != ERROR_SUCCESS) return status;
    *key = walk(snapshot->root.get(), names_of(*handle));
    return *key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Looks up the key path `sub` below `parent`: *names receives its names and
// *exists whether the key is there.
std::uint32_t look_up(HKEY parent, std::string_view sub, HKEY* out, std::vector<std::string>* names, bool* exists) {
    if (!out) return ERROR_INVALID_PARAMETER;
    if (!split(sub, names)) return ERROR_BAD_PATHNAME;
    Snapshot snapshot;
    const hive::Key* parent_key = nullptr;
    std::uint32_t status = read_key(parent, &snapshot, &parent_key);
    if (status == ERROR_SUCCESS) *exists = walk(parent_key, *names) != nullptr;
    return status;
}

}  // namespace

HKEY const HKEY_LOCAL_MACHINE = &machine_root;
HKEY const HKEY_CURRENT_USER = &user_root;

std::uint32_t reg_create_key(HKEY parent, std::string_view sub, HKEY* out, std::uint32_t* disposition) {
    std::vector<std::string> names;
    bool exists = false;
    std::uint32_t status = look_up(parent, sub, out, &names, &exists);
    if (status != ERROR_SUCCESS) return status;
    std::uint32_t outcome = REG_OPENED_EXISTING_KEY;
    if (!exists) {
        std::vector<std::string> parent_names = names_of(*parent);
        // A deeper key would make the file unreadable (see hive::max_depth).
        if (parent_names.size() + names.size() > hive::max_depth) return ERROR_BAD_PATHNAME;
        status = modify(*parent, [&](hive::Key& root, bool* changed) {
            hive::Key* key = walk(&root, parent_names);
            if (!key) return ERROR_KEY_DELETED;
            for (const std::string& name : names) {
                hive::Key* child = hive::find_child(*key, name);
                if (!child) {
                    key->children.push_back(hive::Key{name, {}, {}});
                    child = &key->children.back();
                    *changed = true;
                }
                key = child;
            }
            outcome = *changed ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS) return status;
    }
    if (disposition) *disposition = outcome;
    *out = new_handle(*parent, join(parent->path, names));
    return ERROR_SUCCESS;
}

std::uint32_t reg_open_key(HKEY parent, std::string_view sub, HKEY* out) {
    std::vector<std::string> names;
    bool exists = false;
    std::uint32_t status = look_up(parent, sub, out, &names, &exists);
    if (status != ERROR_SUCCESS) return status;
    if (!exists) return ERROR_FILE_NOT_FOUND;
    *out = new_handle(*parent, join(parent->path, names));
    return ERROR_SUCCESS;
}

std::uint32_t reg_close_key(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
    {
        std::lock_guard lock(handles_mutex);
        if (!open_handles.erase(key)) return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}

std::uint32_t reg_delete_key(HKEY parent, std::string_view sub) {
    if (!valid(parent)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> names;
    if (!split(sub, &names)) return ERROR_BAD_PATHNAME;
    if (names.empty()) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parent_names = names_of(*parent);
    return modify(*parent, [&](hive::Key& root, bool* changed) {
        hive::Key* key = walk(&root, parent_names);
        if (!key) return ERROR_KEY_DELETED;
        hive::Key* holder = walk(key, std::vector<std::string>(names.begin(), names.end() - 1));
        hive::Key* doomed = holder ? hive::find_child(*holder, names.back()) : nullptr;
        if (!doomed) return ERROR_FILE_NOT_FOUND;
        holder->children.erase(holder->children.begin() + (doomed - holder->children.data()));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

std::uint32_t reg_query_value(HKEY key, std::string_view name, std::uint32_t* type, void* data,
                              std::uint32_t* size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    Snapshot snapshot;
    const hive::Key* found = nullptr;
    std::uint32_t status = read_key(key, &snapshot, &found);
    if (status != ERROR_SUCCESS) return status;
    const hive::Value* value = hive::find_value(*found, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    auto stored = static_cast<std::uint32_t>(value->data.size());
    if (data && *size < stored) {
        *size = stored;
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, value->data.data(), stored);
    if (size) *size = stored;
    return ERROR_SUCCESS;
}

std::uint32_t reg_read_value(HKEY root, std::string_view sub, std::string_view name, std::uint32_t* type,
                             std::vector<unsigned char>* data) {
    std::vector<std::string> names;
    if (!split(sub, &names)) return ERROR_BAD_PATHNAME;
    Snapshot snapshot;
    const hive::Key* found = nullptr;
    std::uint32_t status = read_key(root, &snapshot, &found);
    if (status != ERROR_SUCCESS) return status;
    found = walk(found, names);
    if (!found) return ERROR_FILE_NOT_FOUND;
    const hive::Value* value = hive::find_value(*found, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    if (data) data->assign(value->data.begin(), value->data.end());
    return ERROR_SUCCESS;
}

std::uint32_t reg_set_value(HKEY key, std::string_view name, std::uint32_t type, const void* data,
                            std::uint32_t size) {
    if (!valid(key)) return ERROR_INVALID_HANDLE;
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::string bytes(static_cast<const char*>(data), data ? size : 0);
    std::vector<std::string> names = names_of(*key);
    return modify(*key, [&](hive::Key& root, bool* changed) {
        hive::Key* target = walk(&root, names);
        if (!target) return ERROR_KEY_DELETED;
        hive::Value* value = hive::find_value(*target, name);
        if (!value) {
            target->values.push_back(hive::Value{std::string(name), type, bytes});
            *changed = true;
        } else if (value->type != type || value->data != bytes) {
            value->type = type;
            value->data = bytes;
            *changed = true;
        }
        return ERROR_SUCCESS;
    });
}

std::uint32_t reg_exchange_values(HKEY key, std::string_view first, std::string_view second) {
    if (!valid(key)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> names = names_of(*key);
    return modify(*key, [&](hive::Key& root, bool* changed) {
        hive::Key* target = walk(&root, names);
        if (!target) return ERROR_KEY_DELETED;
        hive::Value* a = hive::find_value(*target, first);
        hive::Value* b = hive::find_value(*target, second);
        if (!a || !b) return ERROR_FILE_NOT_FOUND;
        if (a->type == b->type && a->data == b->data) return ERROR_SUCCESS;
        std::swap(a->type, b->type);
        std::swap(a->data, b->data);
        *changed = true;
        return ERROR_SUCCESS;
    });
}

std::uint32_t reg_delete_value(HKEY key, std::string_view name) {
    if (!valid(key)) return ERROR_INVALID_HANDLE;
    std::vector<std::string> names = names_of(*key);
    return modify(*key, [&](hive::Key& root, bool* changed) {
        hive::Key* target = walk(&root, names);
        if (!target) return ERROR_KEY_DELETED;
        hive::Value* value = hive::find_value(*target, name);
        if (!value) return ERROR_FILE_NOT_FOUND;
        target->values.erase(target->values.begin() + (value - target->values.data()));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

std::uint32_t reg_enum_key(HKEY key, std::uint32_t index, std::string* name) {
    Snapshot snapshot;
    const hive::Key* found = nullptr;
    std::uint32_t status = read_key(key, &snapshot, &found);
    if (status != ERROR_SUCCESS) return status;
    if (index >= found->children.size()) return ERROR_NO_MORE_ITEMS;
    if (name) *name = found->children[index].name;
    return ERROR_SUCCESS;
}

std::uint32_t reg_enum_value(HKEY key, std::uint32_t index, std::string* name, std::uint32_t* type,
                             std::vector<unsigned char>* data) {
    Snapshot snapshot;
    const hive::Key* found = nullptr;
    std::uint32_t status = read_key(key, &snapshot, &found);
    if (status != ERROR_SUCCESS) return status;
    if (index >= found->values.size()) return ERROR_NO_MORE_ITEMS;
    const hive::Value& value = found->values[index];
    if (name) *name = value.name;
    if (type) *type = value.type;
    if (data) data->assign(value.data.begin(), value.data.end());
    return ERROR_SUCCESS;
}

std::string reg_hive_path(HKEY root) { return valid(root) ? hive_path(*root) : std::string(); }

}  // namespace plat
