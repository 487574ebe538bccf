// The icons of object types: indexes into the process's list of freedesktop
// icon names, looked up once per type key and then served from the cache.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

class IconCache {
public:
    explicit IconCache(std::size_t capacity = std::numeric_limits<std::size_t>::max()) : capacity_(capacity) {}

    // The small and large icon of the type `key`. On a miss `iconName()`
    // names the icon; the key is kept while the cache has room. Icon names
    // do not depend on the size: both indexes are the same. May throw
    // std::bad_alloc.
    void lookup(const std::string& key, const std::function<std::string()>& iconName, int* small, int* large);
    void clear() { entries_.clear(); }

private:
    struct Entry {
        std::string key;
        int index;
    };
    std::size_t capacity_;
    std::vector<Entry> entries_;
};
