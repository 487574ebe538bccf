// The settings store: the system's registry, kept as one human-readable text
// file per hive under $ORVANE_HOME/registry/.
//
// Semantics follow the registry the system was designed for: key paths are
// separated by '\', key paths and value names compare case-insensitively and
// keep the case they were created with, values are typed (text, 32-bit
// number, raw bytes) and stored as bytes. Every change is atomic and durable
// (temporary file, fsync, rename, under an exclusive lock on the hive), so
// readers never see a half-written file and concurrent writers lose nothing.
// Reads are served from a cached parse while the hive file is unchanged.
// A malformed hive file makes every call on it fail with ERROR_BADDB and is
// left as it is on disk.
//
// All calls return 0 (ERROR_SUCCESS) or a system error number; they do not
// set the thread's last-error status themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct RegKey;
using HKEY = RegKey*;

// The two predefined roots.
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_CURRENT_USER;

enum : std::uint32_t { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };
enum : std::uint32_t { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

// Opens `sub` below `parent`, creating it and any missing keys on the way.
// `disposition` (optional) tells whether the key was created.
std::uint32_t reg_create_key(HKEY parent, std::string_view sub, HKEY* out,
                             std::uint32_t* disposition = nullptr);

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
// An empty `sub` opens `parent` itself again.
std::uint32_t reg_open_key(HKEY parent, std::string_view sub, HKEY* out);

// Closes a key opened by the calls above (closing a predefined root is a no-op).
std::uint32_t reg_close_key(HKEY key);

// Deletes `sub` below `parent` with all its values and sub-keys.
std::uint32_t reg_delete_key(HKEY parent, std::string_view sub);

// Reads a value. With `data` null only *size (and *type) are filled. When
// *size is smaller than the stored size: ERROR_MORE_DATA, *size set to the
// stored size, nothing copied. A missing value gives ERROR_FILE_NOT_FOUND.
// An empty name reads the key's default value.
std::uint32_t reg_query_value(HKEY key, std::string_view name, std::uint32_t* type,
                              void* data, std::uint32_t* size);

// Reads a value of the key `sub` below `root` in one step (no handle, one
// look at the hive file): what the typed reads of the common library use.
// A missing key or value gives ERROR_FILE_NOT_FOUND.
std::uint32_t reg_read_value(HKEY root, std::string_view sub, std::string_view name, std::uint32_t* type,
                             std::vector<unsigned char>* data);

// Writes a value of the given type; creates or replaces it.
std::uint32_t reg_set_value(HKEY key, std::string_view name, std::uint32_t type,
                            const void* data, std::uint32_t size);

// Exchanges the types and data of two values of the key in one change, so
// that every reader sees either both old values or both new ones. Each
// value keeps its name. ERROR_FILE_NOT_FOUND when either is missing.
std::uint32_t reg_exchange_values(HKEY key, std::string_view first, std::string_view second);

std::uint32_t reg_delete_value(HKEY key, std::string_view name);

// The index-th sub-key's name (creation order); ERROR_NO_MORE_ITEMS past the end.
std::uint32_t reg_enum_key(HKEY key, std::uint32_t index, std::string* name);

// The index-th value (creation order); ERROR_NO_MORE_ITEMS past the end.
std::uint32_t reg_enum_value(HKEY key, std::uint32_t index, std::string* name,
                             std::uint32_t* type, std::vector<unsigned char>* data);

// Path of a hive's file ("machine.reg" or "user.reg" under the registry folder).
std::string reg_hive_path(HKEY root);

}  // namespace plat
