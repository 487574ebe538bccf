// The search window's values under the "Gui" key: read at start, written at
// close.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "result_order.h"

// Full path of the "Gui" key below HKEY_LOCAL_MACHINE.
std::string GuiKeyPath();

struct WindowPlacement {
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// "PosX", "PosY", "SizeX", "SizeY" when all four exist and the position
// lies on a screen of the given size (PosX below the width, PosY below the
// height); otherwise nothing, and the window keeps its default place.
std::optional<WindowPlacement> ReadPlacement(std::int32_t screenWidth, std::int32_t screenHeight);
void WritePlacement(const WindowPlacement& placement);

// "TabPage": 0 Simple, 1 Intermediate, 2 Advanced (missing or out of range: 0).
std::uint32_t ReadTabPage();
void WriteTabPage(std::uint32_t page);

// The chosen source as its chooser value ("Source" << 16 | "Type");
// all agents of the local index when either value is missing.
std::uint32_t ReadSourceValue();
void WriteSourceValue(std::uint32_t value);

// The Intermediate page's And (0) / Or (1) choice; missing: 0.
std::uint32_t ReadAndOr();
void WriteAndOr(std::uint32_t choice);

// "Hdr": 7 pairs of 32-bit words (column id, width). A value of another
// length, or one that does not name each column once, gives the defaults.
ColumnTable ReadColumns();
void WriteColumns(const ColumnTable& columns);

// "Sort": 3 pairs of 32-bit words (column id, descending flag). A value of
// another length, or with a key that is no column, gives the defaults.
SortKeys ReadSortKeys();
void WriteSortKeys(const SortKeys& keys);

// The chooser value of a source: gateway type (0 = local index) in the
// upper half, the agent type or gateway source id in the lower half.
inline std::uint32_t MakeSourceValue(std::uint32_t source, std::uint32_t type) {
    return (source << 16) | (type & 0xFFFF);
}
inline std::uint32_t SourceOf(std::uint32_t value) { return value >> 16; }
inline std::uint32_t TypeOf(std::uint32_t value) { return value & 0xFFFF; }
