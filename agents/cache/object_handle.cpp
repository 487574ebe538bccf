#include "object_handle.h"

#include <string_view>
#include <vector>

const char* layout_name(CacheLayout layout) { return layout == CacheLayout::cache2 ? "cache2" : "simple"; }

std::string encode_handle(const CacheHandle& handle) {
    std::string data = handle.path;
    data.append(1, '\0').append(handle.address).append(1, '\0');
    if (handle.entryFile) data.append(layout_name(handle.layout)).append(1, '\0').append(handle.mimeType).append(1, '\0');
    return data;
}

bool decode_handle(const OBJECT_HANDLE* object, CacheHandle* out) {
    if (!object) return false;
    std::string_view data(reinterpret_cast<const char*>(object->data), object->length);
    std::vector<std::string_view> fields;
    while (!data.empty()) {
        const std::size_t zero = data.find('\0');
        if (zero == std::string_view::npos) return false;
        fields.push_back(data.substr(0, zero));
        data.remove_prefix(zero + 1);
    }
    if (fields.size() != 2 && fields.size() != 4) return false;
    *out = CacheHandle{std::string(fields[0]), std::string(fields[1]), false, CacheLayout::cache2, {}};
    if (fields.size() == 4) {
        out->entryFile = true;
        if (fields[2] == layout_name(CacheLayout::cache2))
            out->layout = CacheLayout::cache2;
        else if (fields[2] == layout_name(CacheLayout::simple))
            out->layout = CacheLayout::simple;
        else
            return false;
        out->mimeType = fields[3];
    }
    return !out->path.empty();
}
