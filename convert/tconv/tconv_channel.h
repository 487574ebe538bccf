// The conversion channel between the indexer and the conversion worker: one
// named 65536-byte shared block and two named auto-reset events. The indexer
// writes a command into the block and sets the command event; the worker
// carries it out, writes the results and sets the response event. Exactly one
// command is outstanding at a time, so the block needs no lock.
//
// This module is the one definition of the block: its layouts, the command
// codes and results, and the reading and writing of its fields. All fields
// are 32-bit little-endian at fixed offsets from the start of the block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ksd_agent.h"
#include "platform/shared_memory.h"

// Names of the three channel objects (the platform makes them private to
// the data home, so installations and parallel tests never meet).
inline constexpr const char* TCONV_SHARED_MEMORY_NAME = "KsdTConvShrMem";
inline constexpr const char* TCONV_COMMAND_EVENT_NAME = "KsdTConvEventCmd";
inline constexpr const char* TCONV_RESPONSE_EVENT_NAME = "KsdTConvEventRsp";

// The environment variable in which the indexer hands the worker its process
// id: a worker whose parent is not (or no longer) that process ends at once.
inline constexpr const char* TCONV_PARENT_ENV = "ORVANE_TCONV_PARENT";

// The environment variable that names the channel a worker serves: the
// indexer converts with several workers at once, each over a channel of its
// own. Channel 0 (and a worker started without the variable) uses the names
// above; channel n uses them followed by "." and n.
inline constexpr const char* TCONV_CHANNEL_ENV = "ORVANE_TCONV_CHANNEL";

inline constexpr std::uint32_t TCONV_BLOCK_SIZE = 0x10000;
// The largest object handle data the block carries (from offset 16).
inline constexpr std::uint32_t TCONV_HANDLE_MAX = 0xFFF0;
// The attribute area of TCONV_CMD_ATTRIBUTES (from offset 20).
inline constexpr std::uint32_t TCONV_ATTRIBUTE_AREA_SIZE = 0xFFEC;
// The text area of TCONV_CMD_READ (from offset 16).
inline constexpr std::uint32_t TCONV_TEXT_AREA_SIZE = 0xFFF0;

// Command codes (offset 0). Code 1 is not used.
enum : std::uint32_t {
    TCONV_CMD_OPEN = 0,
    TCONV_CMD_ATTRIBUTES = 2,
    TCONV_CMD_READ = 3,
    TCONV_CMD_CLOSE = 4,
    TCONV_CMD_EXIT = 5,
};

// Results the worker itself gives; every other value is passed through from
// the agent or the conversion kit.
enum : std::uint32_t {
    TCONV_OK = 0,
    // The agent is not loaded and enabled in the worker, or cannot open the object.
    TCONV_OPEN_UNAVAILABLE = 9,
    // A read delivered text and more may follow / this was the last piece.
    TCONV_READ_MORE = 0,
    TCONV_READ_LAST = 0x1F,
};

// One attribute of an object: zero-terminated name and value.
struct TConvAttribute {
    const char* name;
    const char* value;
};

// A view of the 65536 bytes of a channel block. It owns nothing.
class TConvBlock {
public:
    explicit TConvBlock(unsigned char* base) : base_(base) {}

    unsigned char* base() const { return base_; }

    std::uint32_t command() const { return get(0); }
    void set_command(std::uint32_t code) { put(0, code); }

    // TCONV_CMD_OPEN: agent type at 4, result at 8, handle length at 12 and
    // data from 16 (bytes 12 onwards form the OBJECT_HANDLE).
    // Writes the command; false (block untouched) when the handle data
    // exceeds TCONV_HANDLE_MAX.
    bool set_open(std::uint32_t agent_type, const OBJECT_HANDLE* object);
    std::uint32_t open_agent_type() const { return get(4); }
    // The handle in the block, or null when its length field exceeds the
    // block.
    const OBJECT_HANDLE* open_object() const;
    std::uint32_t open_result() const { return get(8); }
    void set_open_result(std::uint32_t result) { put(8, result); }

    // TCONV_CMD_ATTRIBUTES: result at 4, date at 8, count at 12, bytes used
    // at 16, attribute area from 20.
    std::int32_t attributes_result() const { return static_cast<std::int32_t>(get(4)); }
    void set_attributes_result(std::int32_t result) { put(4, static_cast<std::uint32_t>(result)); }
    std::int32_t date() const { return static_cast<std::int32_t>(get(8)); }
    std::uint32_t attribute_count() const { return get(12); }
    std::uint32_t attribute_bytes() const { return get(16); }
    void set_attribute_count(std::uint32_t count) { put(12, count); }
    void set_attribute_bytes(std::uint32_t bytes) { put(16, bytes); }
    void set_date(std::int32_t date) { put(8, static_cast<std::uint32_t>(date)); }
    unsigned char* attribute_area() const { return base_ + 20; }

    // TCONV_CMD_READ: kept count at 4, result at 8, new bytes at 12, text
    // area from 16.
    void set_read(std::uint32_t kept);
    std::uint32_t read_kept() const { return get(4); }
    std::uint32_t read_result() const { return get(8); }
    void set_read_result(std::uint32_t result) { put(8, result); }
    std::uint32_t read_count() const { return get(12); }
    void set_read_count(std::uint32_t count) { put(12, count); }
    unsigned char* text_area() const { return base_ + 16; }

private:
    std::uint32_t get(std::uint32_t offset) const;
    void put(std::uint32_t offset, std::uint32_t value);
    unsigned char* base_;
};

// The worker's side of the attribute answer. The agent fills an aligned
// buffer of its own with `count` pairs of pointers and the strings they point
// at (`used` bytes in all); the block's area (`area`, TCONV_ATTRIBUTE_AREA_SIZE
// bytes) receives the same bytes with the pairs turned into 32-bit offsets
// from the start of the area, and the rest of the pointer table cleared.
// False (area untouched) when the answer does not fit the area or a pointer
// lies outside the answer.
bool tconv_pack_attributes(const unsigned char* answer, std::uint32_t used, std::uint32_t count,
                           unsigned char* area);

// The indexer's side: turns the offsets of `count` pairs in its own copy of
// an area of `used` bytes into pointers into that copy. False (out emptied)
// when the table or a string does not lie within the area: a worker that
// went wrong never makes the indexer read outside its copy.
bool tconv_offsets_to_attributes(const unsigned char* area, std::uint32_t used, std::uint32_t count,
                                 std::vector<TConvAttribute>* out);

// The three channel objects, created or opened, with the block mapped.
class TConvChannel {
public:
    // Channel `number` (see TCONV_CHANNEL_ENV). Null with *error set when an
    // object cannot be created or opened.
    static std::unique_ptr<TConvChannel> open(std::uint32_t number = 0, std::uint32_t* error = nullptr);

    TConvBlock block() const { return TConvBlock(static_cast<unsigned char*>(memory_->data())); }
    plat::NamedEvent& command_event() const { return *command_; }
    plat::NamedEvent& response_event() const { return *response_; }

private:
    TConvChannel(std::unique_ptr<plat::SharedMemory> memory, std::unique_ptr<plat::NamedEvent> command,
                 std::unique_ptr<plat::NamedEvent> response)
        : memory_(std::move(memory)), command_(std::move(command)), response_(std::move(response)) {}
    std::unique_ptr<plat::SharedMemory> memory_;
    std::unique_ptr<plat::NamedEvent> command_;
    std::unique_ptr<plat::NamedEvent> response_;
};
