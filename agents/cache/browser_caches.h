// Where the user's browsers keep their disk caches: Firefox's "cache2"
// folders of every profile listed in its profiles.ini, and the "Cache"
// folders of every profile of the Chromium family. See docs/cache.md.
#pragma once

#include <string>
#include <vector>

enum class CacheLayout { cache2, simple };

struct BrowserCache {
    CacheLayout layout;
    std::string folder;   // the browser's cache folder: "cache2", or a profile's "Cache"
    std::string entries;  // the directory holding the entry files
};

// The caches found now, each folder once, in a fixed order: Firefox's, then
// Chromium's. Only folders whose entry directory exists are listed.
std::vector<BrowserCache> find_browser_caches();

// The cache folder a Firefox profile's preferences name
// ("browser.cache.disk.parent_directory" in user.js, else prefs.js; the
// last setting in a file counts), "" when they name none.
std::string firefox_cache_parent(const std::string& profileDir);
