// The location map: how locations of an index translate after documents
// have been removed from it.
//
// File: 16-byte entries sorted by old location: old location (wide number),
// new location (wide number). A location l maps to l - old + new of the last
// entry whose old location is at most l; locations before the first entry
// map to themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct wx7_locmap_entry {
    std::uint32_t old_location;
    std::uint32_t new_location;
};

inline constexpr std::uint32_t WX7_LOCMAP_ENTRY = 16;

// Loads a map. A size that is not a multiple of 16 or entries out of order
// are wx7_abort code 0; a file that cannot be read is code 2.
std::vector<wx7_locmap_entry> wx7_locmap_load(const std::string& path);

// Writes a map file (entries sorted by old location); wx7_abort code 1 or 3.
void wx7_locmap_save(const std::string& path, const std::vector<wx7_locmap_entry>& map);

// The new location of a stored location.
std::uint32_t wx7_locmap_map(const std::vector<wx7_locmap_entry>& map, std::uint32_t location);

// The smallest stored location whose new location is at least `target`, for
// a map whose new locations do not decrease; 0xFFFFFFFF when there is none.
std::uint32_t wx7_locmap_unmap(const std::vector<wx7_locmap_entry>& map, std::uint32_t target);
