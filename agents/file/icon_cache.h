// The icons of file types: indexes into the process's list of freedesktop
// icon names, looked up once per extension and then served from the cache.
#pragma once

#include <string>
#include <vector>

class IconCache {
public:
    // The small and large icon of the type of `path`. The cache key is the
    // text after the path's last "." (ignoring case), or `noExtension`.
    // May throw std::bad_alloc.
    void lookup(const std::string& path, const std::string& noExtension, int* small, int* large);
    void clear() { entries_.clear(); }

private:
    struct Entry {
        std::string key;  // case-folded
        int small;
        int large;
    };
    std::vector<Entry> entries_;
};
