// One open object of the browser-cache agent: a cached file of the cache
// index, read from the file; or a page of a Linux browser's cache, whose
// body is read from its entry file and decoded once at opening.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "agent_log.h"
#include "ksd_agent.h"
#include "ksd_strings.h"
#include "object_handle.h"

// The most a body may take, stored or decoded; the conversion kit reads no
// more of a document either.
inline constexpr std::size_t kMaxBody = 64u << 20;

struct CacheObject {
    CacheObject() = default;
    ~CacheObject();  // closes the file
    CacheObject(const CacheObject&) = delete;
    CacheObject& operator=(const CacheObject&) = delete;

    CacheHandle handle;
    unsigned type = 0;        // its kind (file_types.h)
    int fd = -1;              // a cached file of the index, read as it is
    std::string body;         // an entry's decoded body
    std::string charset;      // of the entry's response
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::time_t modified = 0;  // when the browser wrote the entry file
    std::uint32_t tag = AGENT_OBJECT_TAG;
};

// Opens the object an object handle names: 0, or 110 (the file cannot be
// opened, the handle is too long, the entry is no longer a whole page of that
// address, its body cannot be decoded) with *out null.
std::int32_t cache_open(const OBJECT_HANDLE* handle, std::unique_ptr<CacheObject>* out, const AgentLog& log);

std::int32_t cache_read(CacheObject& object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count);
std::int32_t cache_seek(CacheObject& object, std::uint16_t origin, std::int32_t offset);
std::int32_t cache_tell(const CacheObject& object, std::uint32_t* position);

// The date and the attributes ("title" then "location", as name/value
// texts): a cached file of the index is dated now, an entry when the
// browser wrote it. May throw std::bad_alloc.
std::vector<std::string> cache_attributes(const CacheObject& object, const ModuleStrings& strings,
                                          std::int32_t* date);
