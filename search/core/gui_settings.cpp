/*
 * Keeps the search window's state under the Gui key: placement, tab page, chosen source, And/Or
 * choice, column table and sort keys. Each reader falls back to a default when a value is missing
 * or fails its check, so callers always get something usable. Writers store their value and ignore
 * the result. The fixed-size tables go through ReadPairs and WritePairs as their raw bytes.
 */
#include "gui_settings.h"

#include <cstring>

#include "ksd_agntload.h"
#include "ksd_cmn.h"

namespace {

constexpr std::uint32_t kTabPages = 3;

constexpr const char* kPlacementNames[] = {"PosX", "PosY", "SizeX", "SizeY"};

// A raw value of exactly sizeof(T) bytes, as pairs of little-endian 32-bit words.
template <typename T>
bool ReadPairs(const char* name, T* out) {
    // The buffer is one byte larger than T, and only a value whose reported size is exactly
    // sizeof(T) is copied out; any other size leaves *out as it was and returns false.
    unsigned char bytes[sizeof(T) + 1];
    std::uint32_t size = 0;
    const std::string key = GuiKeyPath();
    if (!GetRegValue(key.c_str(), name, bytes, sizeof bytes, &size) || size != sizeof(T)) return false;
    std::memcpy(out, bytes, sizeof(T));
    return true;
}

template <typename T>
void WritePairs(const char* name, const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    SetRegValue(GuiKeyPath().c_str(), name, bytes, sizeof bytes);
}

// 7 pairs of two 32-bit words make 56 bytes and 3 pairs make 24, so a change to either struct
// stops the build instead of silently altering the stored format.
static_assert(sizeof(ColumnTable) == 56 && sizeof(SortKeys) == 24, "the stored layouts are pairs of 32-bit words");

}  // namespace

std::string GuiKeyPath() { return std::string(KSD_ROOT_KEY) + "\\Gui"; }

std::optional<WindowPlacement> ReadPlacement(std::int32_t screenWidth, std::int32_t screenHeight) {
    const std::string key = GuiKeyPath();
    std::int32_t values[4];
    for (int i = 0; i < 4; ++i)
        if (!GetRegValue(key.c_str(), kPlacementNames[i], &values[i])) return std::nullopt;
    // Only the corner is checked against the screen: on a 1920x1080 screen a PosX of 1920 drops
    // the placement, while negative positions and any size pass.
    if (values[0] >= screenWidth || values[1] >= screenHeight) return std::nullopt;
    return WindowPlacement{values[0], values[1], values[2], values[3]};
}

void WritePlacement(const WindowPlacement& placement) {
    const std::string key = GuiKeyPath();
    const std::int32_t values[] = {placement.x, placement.y, placement.width, placement.height};
    for (int i = 0; i < 4; ++i) SetRegValue(key.c_str(), kPlacementNames[i], values[i]);
}

std::uint32_t ReadTabPage() {
    std::uint32_t page = 0;
    GetRegValue(GuiKeyPath().c_str(), "TabPage", &page);
    // Values 0 to 2 pass; a stored 3 or more becomes page 0.
    return page < kTabPages ? page : 0;
}

void WriteTabPage(std::uint32_t page) { SetRegValue(GuiKeyPath().c_str(), "TabPage", page); }

std::uint32_t ReadSourceValue() {
    const std::string key = GuiKeyPath();
    std::uint32_t source = 0;
    std::uint32_t type = 0;
    // Both halves must read, or the default applies; Source 2 with Type 7 gives 0x00020007.
    if (!GetRegValue(key.c_str(), "Source", &source) || !GetRegValue(key.c_str(), "Type", &type))
        return MakeSourceValue(0, AGENT_TYPE_ALL);
    return MakeSourceValue(source, type);
}

void WriteSourceValue(std::uint32_t value) {
    const std::string key = GuiKeyPath();
    SetRegValue(key.c_str(), "Source", SourceOf(value));
    SetRegValue(key.c_str(), "Type", TypeOf(value));
}

std::uint32_t ReadAndOr() {
    std::uint32_t choice = 0;
    GetRegValue(GuiKeyPath().c_str(), "AndOr", &choice);
    return choice;
}

void WriteAndOr(std::uint32_t choice) { SetRegValue(GuiKeyPath().c_str(), "AndOr", choice); }

ColumnTable ReadColumns() {
    ColumnTable columns{};
    return ReadPairs("Hdr", &columns) && ValidColumns(columns) ? columns : DefaultColumns();
}

void WriteColumns(const ColumnTable& columns) { WritePairs("Hdr", columns); }

SortKeys ReadSortKeys() {
    SortKeys keys{};
    return ReadPairs("Sort", &keys) && ValidSortKeys(keys) ? keys : DefaultSortKeys();
}

void WriteSortKeys(const SortKeys& keys) { WritePairs("Sort", keys); }
