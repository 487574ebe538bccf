#include "cache_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "body_decoder.h"
#include "cache_strings.h"
#include "chromium_entry.h"
#include "file_range.h"
#include "file_types.h"
#include "firefox_entry.h"
#include "page_title.h"
#include "platform/codepage.h"
#include "platform/errors.h"

namespace {

// Limits of the cache index's handles: the path before the first zero and
// the whole handle.
constexpr std::size_t kIndexPathLimit = 145;
constexpr std::size_t kIndexHandleLimit = 275;

// Reads the entry again and decodes its body: it must still be a page of the
// handle's address.
bool load_entry(CacheObject& object, const AgentLog& log) {
    const CacheHandle& handle = object.handle;
    CacheEntry entry;
    struct stat st {};
    const bool read = fstat(object.fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      (handle.layout == CacheLayout::cache2 ? read_cache2_entry(object.fd, st.st_size, &entry)
                                                            : read_simple_entry(object.fd, st.st_size, &entry));
    if (!read || entry.address != handle.address) return false;
    std::string stored;
    if (!read_range(object.fd, entry.bodyOffset, std::min<std::uint64_t>(entry.bodySize, kMaxBody), &stored))
        return false;
    if (!decode_body(entry.response.encoding, std::move(stored), kMaxBody, &object.body)) {
        AGENT_DEBUG(log, "NSCache - the body of %s does not decode as \"%s\"",
                    plat::utf8_to_cp1252(handle.address).c_str(), entry.response.encoding.c_str());
        return false;
    }
    object.charset = entry.response.charset;
    object.size = object.body.size();
    object.modified = st.st_mtime;
    object.type = response_type(entry.response.mimeType);
    close(object.fd);
    object.fd = -1;
    return true;
}

}  // namespace

CacheObject::~CacheObject() {
    if (fd >= 0) close(fd);
}

std::int32_t cache_open(const OBJECT_HANDLE* handle, std::unique_ptr<CacheObject>* out, const AgentLog& log) {
    out->reset();
    auto object = std::make_unique<CacheObject>();
    if (!decode_handle(handle, &object->handle)) return plat::ERROR_OPEN_FAILED;
    const CacheHandle& fields = object->handle;
    const bool tooLong = fields.entryFile ? fields.path.size() >= PATH_MAX || fields.address.size() > kMaxAddress
                                          : fields.path.size() >= kIndexPathLimit || handle->length >= kIndexHandleLimit;
    if (tooLong) return plat::ERROR_OPEN_FAILED;

    object->fd = open(fields.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (fields.entryFile ? O_NOFOLLOW : 0));
    struct stat st {};
    if (object->fd < 0 || fstat(object->fd, &st) != 0 || !S_ISREG(st.st_mode)) return plat::ERROR_OPEN_FAILED;
    if (fields.entryFile) {
        if (!load_entry(*object, log)) return plat::ERROR_OPEN_FAILED;
    } else {
        const std::string name = fields.path.substr(fields.path.rfind('/') + 1);
        object->type = key_type(type_key(name));
        object->size = static_cast<std::uint64_t>(st.st_size);
    }
    *out = std::move(object);
    return 0;
}

std::int32_t cache_read(CacheObject& object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    *count = 0;
    if (object.position >= object.size) return size == 0 ? 0 : AGENT_END_OF_DATA;
    const std::uint32_t wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, object.size - object.position));
    if (object.fd < 0) {
        std::memcpy(buffer, object.body.data() + object.position, wanted);
        *count = wanted;
    } else {
        // A cached file may have been cut short since it was opened.
        const ssize_t got = pread(object.fd, buffer, wanted, static_cast<off_t>(object.position));
        if (got < 0) return AGENT_READ_FAILED;
        if (got == 0) return AGENT_END_OF_DATA;
        *count = static_cast<std::uint32_t>(got);
    }
    object.position += *count;
    return 0;
}

std::int32_t cache_seek(CacheObject& object, std::uint16_t origin, std::int32_t offset) {
    if (origin > 2) return AGENT_BAD_HANDLE;
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<std::int64_t>(object.position)
                                                             : static_cast<std::int64_t>(object.size);
    const std::int64_t target = base + offset;
    // Past the end is allowed (the next read reports the end); before the
    // start there is nothing to read from.
    if (target < 0) return AGENT_READ_FAILED;
    object.position = static_cast<std::uint64_t>(target);
    return 0;
}

std::int32_t cache_tell(const CacheObject& object, std::uint32_t* position) {
    if (object.position > UINT32_MAX) return AGENT_END_OF_DATA;
    *position = static_cast<std::uint32_t>(object.position);
    return 0;
}

std::vector<std::string> cache_attributes(const CacheObject& object, const ModuleStrings& strings,
                                          std::int32_t* date) {
    const CacheHandle& handle = object.handle;
    std::string title;
    if (object.type == kTypeHtml || object.type == kTypeOther) {
        if (handle.entryFile) {
            title = web_page_title(object.body, object.charset);
        } else {
            std::string start;
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(object.size, kTitleScan + kTitleChars));
            if (read_range(object.fd, 0, wanted, &start)) title = page_title(start);
        }
    }
    if (title.empty()) title = picture_title(object.type);
    *date = static_cast<std::int32_t>(handle.entryFile ? object.modified : std::time(nullptr));
    return {strings.get(STR_TITLE), title, strings.get(STR_LOCATION),
            plat::utf8_to_cp1252(handle.path) + ";" + plat::utf8_to_cp1252(handle.address)};
}
