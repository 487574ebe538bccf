// The caller side of the agent contract: the redirected-input wrappers the
// conversion kit reads an agent object through, and the object string that
// carries an object between processes.
#include <cstdlib>
#include <cstring>
#include <new>

#include "ksd_agent.h"

namespace {

RIO_OBJECT* live_record(void* io) {
    auto* record = static_cast<RIO_OBJECT*>(io);
    return record && record->tag == RIO_OBJECT_TAG ? record : nullptr;
}

// An entry of a live record's agent, or null: an agent may leave entries of
// its table empty, and an empty one answers like a bad handle.
template <typename Function>
Function entry_of(const RIO_OBJECT* record, Function READ_VECTORS::*entry) {
    return record ? record->vectors->*entry : nullptr;
}

}  // namespace

std::intptr_t rIoConnect(const OBJECT_HANDLE* object, const READ_VECTORS* vectors) {
    // An object the agent cannot open, or could not close again, is not
    // connected.
    if (!vectors->openObject || !vectors->closeObject) return AGENT_INVALID_HANDLE;
    auto* record = new (std::nothrow) RIO_OBJECT{};
    if (!record) return AGENT_INVALID_HANDLE;
    record->header.close = rIoCloseObject;
    record->header.read = rIoReadObject;
    record->header.seek = rIoSeekObject;
    record->header.tell = rIoTellObject;
    record->header.getInfo = rIoGetInfoObject;
    record->tag = RIO_OBJECT_TAG;
    record->vectors = vectors;
    record->object = AGENT_INVALID_HANDLE;
    // Any failure counts: a record whose object the agent refused must never
    // reach the kit, whatever the agent left in the out handle.
    if (vectors->openObject(&record->object, object) != 0 || record->object == AGENT_INVALID_HANDLE) {
        record->tag = 0;
        delete record;
        return AGENT_INVALID_HANDLE;
    }
    return reinterpret_cast<std::intptr_t>(record);
}

std::int32_t rIoReadObject(void* io, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    RIO_OBJECT* record = live_record(io);
    const auto read = entry_of(record, &READ_VECTORS::readObject);
    return read ? read(record->object, buffer, size, count) : AGENT_BAD_HANDLE;
}

std::int32_t rIoReadObjectAttributes(void* io, std::int32_t* date, unsigned char* buffer, std::uint32_t size,
                                     std::uint32_t* needed, std::uint32_t* count) {
    RIO_OBJECT* record = live_record(io);
    const auto read = entry_of(record, &READ_VECTORS::readObjectAttributes);
    return read ? read(record->object, date, buffer, size, needed, count) : AGENT_BAD_HANDLE;
}

std::int32_t rIoSeekObject(void* io, std::uint16_t origin, std::int32_t offset) {
    RIO_OBJECT* record = live_record(io);
    const auto seek = entry_of(record, &READ_VECTORS::seekObject);
    return seek ? seek(record->object, origin, offset) : AGENT_BAD_HANDLE;
}

std::int32_t rIoTellObject(void* io, std::uint32_t* position) {
    RIO_OBJECT* record = live_record(io);
    const auto tell = entry_of(record, &READ_VECTORS::tellObject);
    return tell ? tell(record->object, position) : AGENT_BAD_HANDLE;
}

std::int32_t rIoGetInfoObject(void* io, std::uint32_t id, void* info) {
    RIO_OBJECT* record = live_record(io);
    const auto info_of = entry_of(record, &READ_VECTORS::getInfoObject);
    return info_of ? info_of(record->object, id, info) : AGENT_BAD_HANDLE;
}

std::int32_t rIoCloseObject(void* io) {
    RIO_OBJECT* record = live_record(io);
    if (!record) return AGENT_BAD_HANDLE;
    const std::int32_t result = record->vectors->closeObject(record->object);
    record->tag = 0;
    delete record;
    return result;
}

namespace {

void append_byte(std::string& text, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
}

void append_u32(std::string& text, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) append_byte(text, static_cast<unsigned char>(value >> (8 * i)));
}

// The value of one hexadecimal digit, or -1. Lower-case digits are read as
// well, although we only ever write upper case.
int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes `count` bytes from the digit pairs at `text`; false on a non-digit.
bool decode_bytes(const char* text, std::size_t count, unsigned char* out) {
    for (std::size_t i = 0; i < count; ++i) {
        const int high = nibble(text[2 * i]);
        const int low = nibble(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

bool decode_u32(const char* text, std::uint32_t* value) {
    unsigned char bytes[4];
    if (!decode_bytes(text, 4, bytes)) return false;
    *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

}  // namespace

void ObjectToObjectString(std::uint32_t agentId, const OBJECT_HANDLE* object, std::string& text) {
    text.reserve(text.size() + 16 + 2 * static_cast<std::size_t>(object->length));
    append_u32(text, agentId);
    append_u32(text, object->length);
    for (std::uint32_t i = 0; i < object->length; ++i) append_byte(text, object->data[i]);
}

int ObjectStringToObject(const char* text, std::uint32_t* agentId, OBJECT_HANDLE** object) {
    // The text comes from command lines and bridge requests: every length is
    // checked against the characters actually present before anything is
    // read or allocated. Characters after the encoded handle are ignored.
    if (!text) return 0;
    const std::size_t available = std::strlen(text);
    std::uint32_t id = 0;
    std::uint32_t length = 0;
    if (available < 16 || !decode_u32(text, &id) || !decode_u32(text + 8, &length)) return 0;
    if ((available - 16) / 2 < length) return 0;

    auto* handle = static_cast<OBJECT_HANDLE*>(std::malloc(sizeof(OBJECT_HANDLE) + length));
    if (!handle) return 0;
    handle->length = length;
    if (!decode_bytes(text + 16, length, handle->data)) {
        std::free(handle);
        return 0;
    }
    *agentId = id;
    *object = handle;
    return 1;
}

std::uint32_t AgentTextBufferSize(const std::vector<std::string>& texts) {
    std::size_t size = texts.size() * sizeof(char*);
    for (const std::string& text : texts) size += text.size() + 1;
    return static_cast<std::uint32_t>(size);
}

bool WriteAgentTextBuffer(const std::vector<std::string>& texts, unsigned char* buffer, std::uint32_t size) {
    if (!buffer || size < AgentTextBufferSize(texts)) return false;
    // The caller's buffer need not be aligned for pointers: copy them in.
    unsigned char* text = buffer + texts.size() * sizeof(char*);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const char* address = reinterpret_cast<const char*>(text);
        std::memcpy(buffer + i * sizeof(char*), &address, sizeof address);
        std::memcpy(text, texts[i].c_str(), texts[i].size() + 1);
        text += texts[i].size() + 1;
    }
    return true;
}

bool ReadAgentTextBuffer(const unsigned char* buffer, std::uint32_t size, std::uint32_t count,
                         std::vector<std::string>* texts) {
    texts->clear();
    const std::size_t array = static_cast<std::size_t>(count) * sizeof(char*);
    if (!buffer || array > size) return false;
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uintptr_t address = 0;
        std::memcpy(&address, buffer + i * sizeof(char*), sizeof address);
        if (address < begin + array || address >= begin + size) return false;
        const auto* text = buffer + (address - begin);
        const void* end = std::memchr(text, 0, size - (address - begin));
        if (!end) return false;
        texts->emplace_back(reinterpret_cast<const char*>(text), static_cast<const unsigned char*>(end) - text);
    }
    return true;
}
