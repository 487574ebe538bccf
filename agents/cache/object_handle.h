// The agent's object handles. A page of the cache index ("fat.db") has the
// full path of its cached file, a zero, its address and a zero. A page of a
// Linux browser's cache adds two zero-terminated fields: the layout of its
// entry file ("cache2" or "simple") and the MIME type of its response.
#pragma once

#include <string>

#include "browser_caches.h"
#include "ksd_agent.h"

struct CacheHandle {
    std::string path;     // file-system path of the cached file or entry file
    std::string address;  // the web address
    bool entryFile = false;                 // a Linux browser's entry file
    CacheLayout layout = CacheLayout::cache2;  // its layout
    std::string mimeType;                   // its response's MIME type
};

// The handle's data bytes, zeros included.
std::string encode_handle(const CacheHandle& handle);

// Reads a handle made by encode_handle; false for anything else.
bool decode_handle(const OBJECT_HANDLE* object, CacheHandle* out);

// The layout's name in handles.
const char* layout_name(CacheLayout layout);
