/*
 * Loads, saves and applies a location map. The map is a list of entries sorted by old location,
 * and each entry moves the old locations from its own old_location up to the next entry's by the
 * same offset to new ones, starting at its new_location. Locations before the first entry map to
 * themselves, both ways.
 */
#include "locmap.h"

#include <algorithm>

#include "abort.h"
#include "indint.h"
#include "xstdio.h"

std::vector<wx7_locmap_entry> wx7_locmap_load(const std::string& path) {
    wx7_xstream_ptr s(wx7_xfopen(path, "rb"));
    if (!s) WX7_ABORT(WX7_E_OPEN, path.c_str());
    const std::int64_t size = wx7_xsize(s.get());
    if (size < 0 || size % WX7_LOCMAP_ENTRY != 0) WX7_ABORT(WX7_E_INTERNAL, path.c_str());
    std::vector<wx7_locmap_entry> map(static_cast<std::size_t>(size / WX7_LOCMAP_ENTRY));
    for (auto& entry : map) {
        unsigned char raw[WX7_LOCMAP_ENTRY];
        if (wx7_xread(s.get(), raw, sizeof raw) != sizeof raw) WX7_ABORT(WX7_E_READ, path.c_str());
        // Each raw entry holds two wide numbers: the old location in its first 8 bytes, then the
        // new location.
        entry.old_location = wx7_wide_decode(raw);
        entry.new_location = wx7_wide_decode(raw + 8);
    }
    // Equal old locations pass and only a descent aborts, since the upper_bound in wx7_locmap_map
    // needs this order.
    for (std::size_t i = 1; i < map.size(); ++i)
        if (map[i].old_location < map[i - 1].old_location) WX7_ABORT(WX7_E_INTERNAL, path.c_str());
    return map;
}

void wx7_locmap_save(const std::string& path, const std::vector<wx7_locmap_entry>& map) {
    wx7_wstream_ptr w(wx7_wopen(path));
    for (const auto& entry : map) {
        unsigned char raw[WX7_LOCMAP_ENTRY];
        wx7_wide_encode(entry.old_location, raw);
        wx7_wide_encode(entry.new_location, raw + 8);
        wx7_wwrite(w.get(), raw, sizeof raw);
    }
    wx7_wfinish(w);
}

std::uint32_t wx7_locmap_map(const std::vector<wx7_locmap_entry>& map, std::uint32_t location) {
    auto after = std::upper_bound(map.begin(), map.end(), location,
                                  [](std::uint32_t l, const wx7_locmap_entry& e) { return l < e.old_location; });
    if (after == map.begin()) return location;
    const wx7_locmap_entry& e = *(after - 1);
    // Example: with entries {100→50} and {200→400}, 150 maps to 150-100+50=100 and 250 maps to
    // 450.
    return location - e.old_location + e.new_location;
}

std::uint32_t wx7_locmap_unmap(const std::vector<wx7_locmap_entry>& map, std::uint32_t target) {
    // Before the first entry locations map to themselves.
    if (map.empty() || target < map.front().old_location) return target;
    // Returns the old location inside an entry's range that maps exactly to target, or the range's
    // start once its new_start already reaches target. Example with the entries above and target
    // 120: needed is 100+70=170, which is below 200.
    for (std::size_t i = 0; i < map.size(); ++i) {
        const std::uint32_t start = map[i].old_location;
        const std::uint64_t end = i + 1 < map.size() ? map[i + 1].old_location : 0x100000000ull;
        const std::uint32_t new_start = map[i].new_location;
        if (new_start >= target) return start;
        const std::uint64_t needed = std::uint64_t{start} + (target - new_start);
        if (needed < end) return static_cast<std::uint32_t>(needed);
    }
    return 0xFFFFFFFFu;
}
