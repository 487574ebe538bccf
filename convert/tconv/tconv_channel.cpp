/*
 * Reads and writes the channel block's 32-bit little-endian fields and fills in the open and read
 * commands. It also carries the attribute answer across the process boundary. On the worker's side
 * the agent's pointer table becomes offsets from the area's start; on the indexer's side those
 * offsets are checked and turned back into pointers. TConvChannel::open creates the shared block
 * and both events for one channel number.
 */
#include "tconv_channel.h"

#include <cstring>
#include <string>

#include "platform/errors.h"

namespace {

// Byte by byte, so neither host byte order nor alignment matters: bytes 01 00 01 00 give 65537.
std::uint32_t load32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void store32(unsigned char* p, std::uint32_t value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

std::uint32_t TConvBlock::get(std::uint32_t offset) const { return load32(base_ + offset); }

void TConvBlock::put(std::uint32_t offset, std::uint32_t value) { store32(base_ + offset, value); }

// The length is checked before anything is written, so a false return leaves the block as it was.
// The result at 8 is cleared for the worker to fill.
bool TConvBlock::set_open(std::uint32_t agent_type, const OBJECT_HANDLE* object) {
    if (object->length > TCONV_HANDLE_MAX) return false;
    set_command(TCONV_CMD_OPEN);
    put(4, agent_type);
    put(8, 0);
    put(12, object->length);
    std::memcpy(base_ + 16, object->data, object->length);
    return true;
}

const OBJECT_HANDLE* TConvBlock::open_object() const {
    // Limiting the length to TCONV_HANDLE_MAX keeps the handle data within the block (16 + 0xFFF0
    // = 0x10000).
    if (get(12) > TCONV_HANDLE_MAX) return nullptr;
    return reinterpret_cast<const OBJECT_HANDLE*>(base_ + 12);
}

// The result and new-byte count are cleared; the worker writes the new text after the `kept` bytes
// already in the text area.
void TConvBlock::set_read(std::uint32_t kept) {
    set_command(TCONV_CMD_READ);
    put(4, kept);
    put(8, 0);
    put(12, 0);
}

bool tconv_pack_attributes(const unsigned char* answer, std::uint32_t used, std::uint32_t count,
                           unsigned char* area) {
    // One pair is two host pointers, 16 bytes on a 64-bit host, and the checks use 64-bit
    // arithmetic so that `pair * count` cannot wrap.
    constexpr std::uint64_t pair = 2 * sizeof(const char*);
    if (used > TCONV_ATTRIBUTE_AREA_SIZE || pair * count > used) return false;
    std::vector<std::uint32_t> offsets(2 * std::size_t{count});
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const char* pointer;
        // Copied out with memcpy, since the table is read as bytes.
        std::memcpy(&pointer, answer + i * sizeof pointer, sizeof pointer);
        const auto at = reinterpret_cast<std::uintptr_t>(pointer);
        const auto begin = reinterpret_cast<std::uintptr_t>(answer);
        // Each pointer must land after the table and before `used`: with count 2 the table takes
        // 32 bytes, and a pointer to answer+40 becomes offset 40.
        if (at < begin + pair * count || at >= begin + used) return false;
        offsets[i] = static_cast<std::uint32_t>(at - begin);
    }
    // The whole pointer-sized table is cleared, and its first 8 bytes per pair are then
    // overwritten with the two 32-bit offsets. The strings are copied to the same offsets, so the
    // offsets hold in the area.
    std::memset(area, 0, pair * count);
    for (std::size_t i = 0; i < offsets.size(); ++i) store32(area + 4 * i, offsets[i]);
    std::memcpy(area + pair * count, answer + pair * count, used - pair * count);
    return true;
}

bool tconv_offsets_to_attributes(const unsigned char* area, std::uint32_t used, std::uint32_t count,
                                 std::vector<TConvAttribute>* out) {
    out->clear();
    // On this side a pair is two 4-byte offsets, so the table needs 8 bytes per pair within
    // `used`.
    if (used > TCONV_ATTRIBUTE_AREA_SIZE || std::uint64_t{8} * count > used) return false;
    auto string_at = [&](std::uint32_t index) -> const char* {
        const std::uint32_t offset = load32(area + 4 * std::size_t{index});
        // A string counts only if a terminating zero comes before `used`.
        if (offset >= used || !std::memchr(area + offset, 0, used - offset)) return nullptr;
        return reinterpret_cast<const char*>(area + offset);
    };
    out->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* name = string_at(2 * i);
        const char* value = string_at(2 * i + 1);
        if (!name || !value) {
            out->clear();
            return false;
        }
        out->push_back({name, value});
    }
    return true;
}

// Channel 0 uses the bare names, and channel 3 adds ".3". Each object is created only if the one
// before it was; `status` then holds the failure, and any objects already made are released as
// their pointers go out of scope.
std::unique_ptr<TConvChannel> TConvChannel::open(std::uint32_t number, std::uint32_t* error) {
    const std::string suffix = number == 0 ? std::string() : "." + std::to_string(number);
    std::uint32_t status = plat::ERROR_SUCCESS;
    auto memory = plat::SharedMemory::create((TCONV_SHARED_MEMORY_NAME + suffix).c_str(), TCONV_BLOCK_SIZE, &status);
    std::unique_ptr<plat::NamedEvent> command, response;
    if (memory) command = plat::NamedEvent::create((TCONV_COMMAND_EVENT_NAME + suffix).c_str(), &status);
    if (command) response = plat::NamedEvent::create((TCONV_RESPONSE_EVENT_NAME + suffix).c_str(), &status);
    if (!response) {
        if (error) *error = status;
        return nullptr;
    }
    return std::unique_ptr<TConvChannel>(new TConvChannel(std::move(memory), std::move(command), std::move(response)));
}
