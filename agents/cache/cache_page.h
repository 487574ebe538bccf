// The settings page's window module, ksd_nsc_page.so: loaded by the agent
// only when a host shows the page, so that windowless processes never load
// window code. The module draws the page (dialog 107); what the page
// accepts and stores is the agent's.
#pragma once

#include <string>

// The page's fields; texts are UTF-8.
struct CachePageFields {
    std::string browser;  // edit field 1004
    std::string cache;    // edit field 1005
    unsigned types = 0;   // check boxes HTML 1013, GIF 1014, JPG 1015, Other 1016 (file_types.h bits)
};

// The page's labels, from the agent's string table (Windows-1252).
struct CachePageTexts {
    std::string browserLabel;
    std::string cacheLabel;
    std::string typesLabel;
};

// Exports of the module.
using CachePageCreateFn = void* (*)(void* parent, const CachePageTexts* texts);  // a QWidget child of `parent`
using CachePageFillFn = void (*)(void* page, const CachePageFields* fields);
using CachePageReadFn = bool (*)(void* page, CachePageFields* fields);  // false: the page is gone
using CachePageDestroyFn = void (*)(void* page);
inline constexpr const char* kCachePageModule = "ksd_nsc_page";
