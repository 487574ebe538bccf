// Typed reads and writes of settings values.
//
// A read opens its key without creating it, so that looking for a setting
// never leaves a key behind; a failed read leaves the caller's default as it
// is and reports the store's status as the thread's last error.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "ksd_cmn.h"
#include "platform/errors.h"

namespace {

// A null key path names the root itself, a null value name the key's default
// value, as the store's own calls take them.
std::string_view text_or_empty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// Fails (0) with the status as last error.
int fail(std::uint32_t status) {
    plat::set_last_error(status);
    return 0;
}

// An open key, closed again when the read or write is done.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (key_) plat::reg_close_key(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    std::uint32_t open_for_reading(HKEY root, const char* key) {
        return plat::reg_open_key(root, text_or_empty(key), &key_);
    }
    std::uint32_t open_for_writing(const char* key) {
        return plat::reg_create_key(HKEY_LOCAL_MACHINE, text_or_empty(key), &key_);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The stored bytes of a value, in one look at the store.
std::uint32_t read_bytes(HKEY root, const char* key, const char* name, std::vector<unsigned char>* bytes) {
    return plat::reg_read_value(root, text_or_empty(key), text_or_empty(name), nullptr, bytes);
}

// Reads a 32-bit value into *out: the stored type is not examined, a value
// longer than 4 bytes fails, a shorter one is taken zero-extended.
int read_32bit(HKEY root, const char* key, const char* name, void* out) {
    if (!out) return fail(plat::ERROR_INVALID_PARAMETER);
    std::vector<unsigned char> stored;
    if (const auto status = read_bytes(root, key, name, &stored)) return fail(status);
    if (stored.size() > 4) return fail(plat::ERROR_MORE_DATA);
    unsigned char bytes[4] = {};
    std::memcpy(bytes, stored.data(), stored.size());
    std::memcpy(out, bytes, sizeof bytes);
    return 1;
}

int write_value(const char* key, const char* name, std::uint32_t type, const void* data, std::uint32_t size) {
    OpenKey open;
    if (const auto status = open.open_for_writing(key)) return fail(status);
    if (const auto status = plat::reg_set_value(open.get(), text_or_empty(name), type, data, size))
        return fail(status);
    return 1;
}

}  // namespace

int GetRegValue(HKEY root, const char* key, const char* name, std::uint32_t* out) {
    return read_32bit(root, key, name, out);
}

int GetRegValue(HKEY root, const char* key, const char* name, std::int32_t* out) {
    return read_32bit(root, key, name, out);
}

int GetRegValue(HKEY root, const char* key, const char* name, std::string& out) {
    std::vector<unsigned char> stored;
    if (const auto status = read_bytes(root, key, name, &stored)) return fail(status);
    // The text ends at its terminating zero, or after the stored bytes when
    // it was stored without one.
    auto end = std::find(stored.begin(), stored.end(), '\0');
    out.assign(stored.begin(), end);
    return 1;
}

int GetRegValue(const char* key, const char* name, std::string& out) {
    return GetRegValue(HKEY_LOCAL_MACHINE, key, name, out);
}

int GetRegValue(const char* key, const char* name, std::uint32_t* out) {
    return GetRegValue(HKEY_LOCAL_MACHINE, key, name, out);
}

int GetRegValue(const char* key, const char* name, std::int32_t* out) {
    return GetRegValue(HKEY_LOCAL_MACHINE, key, name, out);
}

int GetRegValue(const char* key, const char* name, unsigned char* buf, std::uint32_t bufSize, std::uint32_t* size) {
    if (!size) return fail(plat::ERROR_INVALID_PARAMETER);
    std::vector<unsigned char> stored;
    if (const auto status = read_bytes(HKEY_LOCAL_MACHINE, key, name, &stored)) return fail(status);
    *size = static_cast<std::uint32_t>(stored.size());
    // Too small a buffer is the caller's to grow: no read, no last error.
    if (bufSize < stored.size()) return 0;
    if (!buf && !stored.empty()) return fail(plat::ERROR_INVALID_PARAMETER);
    if (!stored.empty()) std::memcpy(buf, stored.data(), stored.size());
    return 1;
}

int SetRegValue(const char* key, const char* name, const std::string& text) {
    return write_value(key, name, plat::REG_SZ, text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
}

int SetRegValue(const char* key, const char* name, std::uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return write_value(key, name, plat::REG_DWORD, bytes, sizeof bytes);
}

int SetRegValue(const char* key, const char* name, std::int32_t value) {
    return SetRegValue(key, name, static_cast<std::uint32_t>(value));
}

int SetRegValue(const char* key, const char* name, const unsigned char* data, std::uint32_t length) {
    if (!data && length > 0) return fail(plat::ERROR_INVALID_PARAMETER);
    return write_value(key, name, plat::REG_BINARY, data, length);
}

int ExchangeRegValues(const char* key, const char* first, const char* second) {
    OpenKey open;
    if (const auto status = open.open_for_reading(HKEY_LOCAL_MACHINE, key)) return fail(status);
    if (const auto status = plat::reg_exchange_values(open.get(), text_or_empty(first), text_or_empty(second)))
        return fail(status);
    return 1;
}

int RegKeyExists(const char* key, HKEY root) {
    OpenKey open;
    return open.open_for_reading(root, key) == plat::ERROR_FILE_NOT_FOUND ? 0 : 1;
}

int SettingsInstalled() {
    // The installer writes the index directories; nothing can be indexed or
    // searched without them.
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
    std::string location;
    return GetRegValue(idx.c_str(), "IndexLocation", location) && GetRegValue(idx.c_str(), "SearchLocation", location)
               ? 1
               : 0;
}
