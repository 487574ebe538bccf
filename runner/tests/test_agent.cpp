// An agent for tests of the programs that open, read and run objects. An
// object handle's data is a 0-terminated text "<kind>:<argument>":
//   gone:...      cannot be opened
//   text:<bytes>  opens; its bytes are <bytes>, its "location" attribute too
//   ran:<file>    running it appends "ran\n" to <file>
//   fail:<n>      running it fails with system error <n>
//   wait:<file>   running it appends "ran\n" to <file>, then waits until
//                 <file>.go exists
// It reports the attribute names "Title", "colour" and "location".
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ksd_agent.h"

namespace {

constexpr std::uint32_t kNoMoreFiles = 18;
constexpr std::uint32_t kBufferTooSmall = 122;

int g_debug = 0;

struct OpenObject {
    std::uint32_t tag;
    std::string bytes;
    std::size_t position;
};

std::string_view TextOf(const OBJECT_HANDLE* object) {
    return {reinterpret_cast<const char*>(object->data), strnlen(reinterpret_cast<const char*>(object->data), object->length)};
}

std::string_view ArgumentOf(std::string_view text) {
    const auto colon = text.find(':');
    return colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
}

OpenObject* Live(OBJHANDLE handle) {
    auto* object = reinterpret_cast<OpenObject*>(handle);
    return object && object->tag == AGENT_OBJECT_TAG ? object : nullptr;
}

std::uint32_t FindFirst(const char*, FINDHANDLE* find, OBJECT_HANDLE*) {
    *find = AGENT_INVALID_HANDLE;
    return kNoMoreFiles;
}
std::uint32_t FindNext(FINDHANDLE, OBJECT_HANDLE*) { return kNoMoreFiles; }
std::uint32_t CloseFind(FINDHANDLE) { return 6; }

std::int32_t Open(OBJHANDLE* out, const OBJECT_HANDLE* handle) {
    const std::string_view text = TextOf(handle);
    if (text.starts_with("gone:")) {
        *out = AGENT_INVALID_HANDLE;
        return 6;
    }
    *out = reinterpret_cast<OBJHANDLE>(new OpenObject{AGENT_OBJECT_TAG, std::string(ArgumentOf(text)), 0});
    return 0;
}

std::int32_t Read(OBJHANDLE handle, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    OpenObject* object = Live(handle);
    if (!object) return AGENT_BAD_HANDLE;
    const std::size_t n = std::min<std::size_t>(size, object->bytes.size() - object->position);
    *count = static_cast<std::uint32_t>(n);
    if (n == 0) return AGENT_END_OF_DATA;
    std::memcpy(buffer, object->bytes.data() + object->position, n);
    object->position += n;
    return 0;
}

std::int32_t ReadAttributes(OBJHANDLE handle, std::int32_t* date, unsigned char* buffer, std::uint32_t size,
                            std::uint32_t* needed, std::uint32_t* count) {
    OpenObject* object = Live(handle);
    if (!object) return AGENT_BAD_HANDLE;
    const std::vector<std::string> texts = {"location", object->bytes};
    *needed = AgentTextBufferSize(texts);
    *count = 1;
    *date = 0;
    return buffer && WriteAgentTextBuffer(texts, buffer, size) ? 0 : AGENT_ATTR_BUFFER_SMALL;
}

std::int32_t Seek(OBJHANDLE handle, std::uint16_t origin, std::int32_t offset) {
    OpenObject* object = Live(handle);
    if (!object || origin > 2) return AGENT_BAD_HANDLE;
    const long base = origin == 0 ? 0 : origin == 1 ? static_cast<long>(object->position) : static_cast<long>(object->bytes.size());
    object->position = static_cast<std::size_t>(std::clamp<long>(base + offset, 0, static_cast<long>(object->bytes.size())));
    return 0;
}

std::int32_t Tell(OBJHANDLE handle, std::uint32_t* position) {
    OpenObject* object = Live(handle);
    if (!object) return AGENT_BAD_HANDLE;
    *position = static_cast<std::uint32_t>(object->position);
    return 0;
}

std::int32_t GetInfo(OBJHANDLE, std::uint32_t, void*) { return 42; }

std::int32_t Close(OBJHANDLE handle) {
    OpenObject* object = Live(handle);
    if (!object) return AGENT_BAD_HANDLE;
    object->tag = 0;
    delete object;
    return 0;
}

void Append(std::string_view file, std::string_view line) {
    std::ofstream(std::string(file), std::ios::app) << line;
}

std::uint32_t Run(const OBJECT_HANDLE* handle) {
    const std::string_view text = TextOf(handle);
    const std::string_view argument = ArgumentOf(text);
    if (text.starts_with("fail:")) return static_cast<std::uint32_t>(std::atoi(std::string(argument).c_str()));
    if (text.starts_with("ran:")) {
        Append(argument, "ran\n");
        return 0;
    }
    if (text.starts_with("wait:")) {
        Append(argument, "ran\n");
        const std::string go = std::string(argument) + ".go";
        for (int i = 0; i < 6000 && !std::filesystem::exists(go); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    }
    return 2;
}

std::uint32_t GetDisplayInfo(const OBJECT_HANDLE*, int* small, int* large) {
    *small = *large = 0;
    return 0;
}

std::uint32_t GetAttributeNames(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed,
                                std::uint32_t* count) {
    const std::vector<std::string> names = {"Title", "colour", "location"};
    *needed = AgentTextBufferSize(names);
    *count = static_cast<std::uint32_t>(names.size());
    return buffer && WriteAgentTextBuffer(names, buffer, size) ? 0 : kBufferTooSmall;
}

int GetDebug() { return g_debug; }
void SetDebug(int on) { g_debug = on; }
int Deinit() { return 0; }

AGENT_VECTORS g_vectors = {
    FindFirst, FindNext, CloseFind,
    {Open, Read, ReadAttributes, Seek, Tell, GetInfo, Close},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    GetDisplayInfo, Run, GetAttributeNames, GetDebug, SetDebug, Deinit,
};

}  // namespace

extern "C" std::uint32_t initAgent(const char*, LogFunction, const char*, AGENT_VECTORS** vectors,
                                   const char** typeName) {
    *vectors = &g_vectors;
    *typeName = "Test Items";
    return 0;
}
