#include "icon_cache.h"

#include "platform/icons.h"

void IconCache::lookup(const std::string& key, const std::function<std::string()>& iconName, int* small,
                       int* large) {
    for (const Entry& entry : entries_) {
        if (entry.key == key) {
            *small = *large = entry.index;
            return;
        }
    }
    const int index = plat::icon_index(iconName());
    if (entries_.size() < capacity_) entries_.push_back({key, index});
    *small = *large = index;
}
