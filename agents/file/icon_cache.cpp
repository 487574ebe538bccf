#include "icon_cache.h"

#include "file_names.h"
#include "platform/codepage.h"
#include "platform/icons.h"

void IconCache::lookup(const std::string& path, const std::string& noExtension, int* small, int* large) {
    const std::string key = fold_case(plat::utf8_to_cp1252(path_extension(path, noExtension)));
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (entry->key == key) {
            *small = entry->small;
            *large = entry->large;
            return;
        }
    }
    // Icon names do not depend on the size; both lists hold the same names.
    const int index = plat::icon_index(plat::mime_icon_name(path));
    entries_.push_back({key, index, index});
    *small = index;
    *large = index;
}
