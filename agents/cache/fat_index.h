// The page walk over a cache index file ("fat.db"), by the reading rules
// of the browser's index: the file is read page by page directly, without
// any database library.
#pragma once

#include <cstdint>
#include <string>

struct FatWalk {
    FatWalk() = default;
    ~FatWalk();  // closes the index file
    FatWalk(const FatWalk&) = delete;
    FatWalk& operator=(const FatWalk&) = delete;

    int fd = -1;
    std::uint32_t pageSize = 0;
    std::uint32_t pageOffset = 0;  // of the current page; 0 (the header) before the first
    std::uint16_t count = 0;       // entries on the current page
    std::uint16_t next = 0;        // the next entry of the page
    bool ended = false;
};

// Opens the index file of `directory` and reads its page size: the 32-bit
// little-endian value at byte 14 shifted left by 8 bits (the header's
// big-endian block size at byte 12). False when it cannot be opened.
bool fat_open(FatWalk& walk, const std::string& directory);

// One entry slot of a page.
struct FatSlot {
    bool usable = false;  // both offsets lie inside the page, past the entry table
    std::string name;     // the cache file name (at most 16 characters)
    std::string address;  // the web address (at most 128 characters)
};

// Moves to the next entry slot, passing to the next page when the current
// one is done (pages with more than 64 entries are passed over). False when
// the walk has ended: a read failed.
bool fat_next_slot(FatWalk& walk, FatSlot* slot);
