#include "enumeration.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "chromium_entry.h"
#include "firefox_entry.h"
#include "object_handle.h"
#include "platform/codepage.h"
#include "platform/errors.h"

namespace {

constexpr std::size_t kCache2Name = 40;  // SHA-1 of the key in hexadecimal
constexpr std::size_t kSimpleHash = 16;  // 64-bit hash of the key in hexadecimal, then "_0"

bool hex_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool entry_file_name(CacheLayout layout, std::string_view name) {
    if (layout == CacheLayout::cache2) return name.size() == kCache2Name && hex_digits(name);
    return name.size() == kSimpleHash + 2 && name.substr(kSimpleHash) == "_0" && hex_digits(name.substr(0, kSimpleHash));
}

std::vector<std::string> entry_files(const BrowserCache& cache) {
    std::vector<std::string> names;
    DIR* dir = opendir(cache.entries.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir))
        if (entry_file_name(cache.layout, entry->d_name)) names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool starts_with_lower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Steps 3 to 6 of the index rules for one usable slot.
bool accept_fat_slot(Enumeration& walk, const FatSlot& slot, unsigned types, const AgentLog& log) {
    if (slot.name.empty() || (slot.name[0] != 'm' && slot.name[0] != 'M')) {
        ++walk.broken;
        return false;
    }
    const unsigned type = key_type(type_key(slot.name));
    if (!(type & types)) return false;
    if (type == kTypeHtml || type == kTypeOther) {
        const std::string_view key = std::string_view(slot.name).substr(1, 7);
        if (walk.ring.contains(key)) {
            AGENT_DEBUG(log, "\nduplicate - %s\n\r", slot.name.c_str());
            return false;
        }
        walk.ring.add(key);
    }
    if (!starts_with_lower(slot.address, "http://") && !starts_with_lower(slot.address, "ftp")) {
        ++walk.broken;
        return false;
    }
    walk.pending = encode_handle({walk.navigatorDir + "/" + slot.name, slot.address, false, CacheLayout::cache2, {}});
    return true;
}

bool next_fat_object(Enumeration& walk, unsigned types, const AgentLog& log) {
    FatSlot slot;
    while (walk.fat.fd >= 0 && fat_next_slot(walk.fat, &slot)) {
        if (!slot.usable) {
            ++walk.broken;
            continue;
        }
        if (accept_fat_slot(walk, slot, types, log)) return true;
    }
    return false;
}

// The entry's response is a page the selection takes.
bool wanted(const CacheEntry& entry, const TypeSelection& selection) {
    const HttpResponse& response = entry.response;
    if ((response.status != 200 && response.status != 203) || entry.bodySize == 0) return false;
    const unsigned type = response_type(response.mimeType);
    if (type == 0 || !(type & selection.types.load())) return false;
    return !picture_type(response.mimeType) || selection.chosen.load();
}

bool accept_entry(Enumeration& walk, const BrowserCache& cache, const std::string& name,
                  const TypeSelection& selection, const AgentLog& log) {
    const std::string path = cache.entries + "/" + name;
    // The browser may remove or rewrite an entry at any time: whatever is
    // not a whole entry now is passed over.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    CacheEntry entry;
    const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      (cache.layout == CacheLayout::cache2 ? read_cache2_entry(fd, st.st_size, &entry)
                                                           : read_simple_entry(fd, st.st_size, &entry));
    close(fd);
    if (!read) {
        ++walk.broken;
        return false;
    }
    if (!wanted(entry, selection)) return false;
    if (!walk.addresses.insert(entry.address).second) {
        AGENT_DEBUG(log, "NSCache - %s is cached again in %s", plat::utf8_to_cp1252(entry.address).c_str(),
                    plat::utf8_to_cp1252(path).c_str());
        return false;
    }
    walk.pending = encode_handle({path, entry.address, true, cache.layout, entry.response.mimeType});
    return true;
}

bool next_browser_object(Enumeration& walk, const TypeSelection& selection, const AgentLog& log) {
    while (walk.cache < walk.caches.size()) {
        const BrowserCache& cache = walk.caches[walk.cache];
        if (walk.name == 0 && walk.names.empty()) walk.names = entry_files(cache);
        while (walk.name < walk.names.size())
            if (accept_entry(walk, cache, walk.names[walk.name++], selection, log)) return true;
        ++walk.cache;
        walk.name = 0;
        walk.names.clear();
    }
    return false;
}

}  // namespace

void enumeration_start(Enumeration& walk, const std::string& navigatorDir) {
    walk.navigatorDir = navigatorDir;
    fat_open(walk.fat, navigatorDir);
    walk.caches = find_browser_caches();
}

std::uint32_t enumeration_next(Enumeration& walk, OBJECT_HANDLE* object, const TypeSelection& selection,
                               const AgentLog& log) {
    if (walk.pending.empty() && !next_fat_object(walk, selection.types.load(), log) &&
        !next_browser_object(walk, selection, log)) {
        AGENT_DEBUG(log, "NSCache - the walk ends; %u damaged entries passed over", walk.broken);
        return plat::ERROR_NO_MORE_FILES;
    }
    if (walk.pending.size() > object->length) {
        object->length = static_cast<std::uint32_t>(walk.pending.size());
        return plat::ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(object->data, walk.pending.data(), walk.pending.size());
    object->length = static_cast<std::uint32_t>(walk.pending.size());
    AGENT_DEBUG(log, "NSCache - indexing %s", plat::utf8_to_cp1252(walk.pending).c_str());
    walk.pending.clear();
    return 0;
}
