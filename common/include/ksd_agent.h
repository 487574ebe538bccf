// The agent plug-in contract: the one export initAgent, the table of 23
// entry points it hands back, the records crossing the boundary, and the
// redirected-input wrappers through which the conversion kit reads an agent
// object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Enumeration and open-object handles: pointer-sized, all bits set = invalid.
using FINDHANDLE = std::intptr_t;
using OBJHANDLE = std::intptr_t;
inline constexpr std::intptr_t AGENT_INVALID_HANDLE = -1;

// Tags that mark live agent records.
inline constexpr std::uint32_t AGENT_FIND_TAG = 0x0FABC0DE;
inline constexpr std::uint32_t AGENT_OBJECT_TAG = 0x0BADC0DE;
inline constexpr std::uint32_t RIO_OBJECT_TAG = 0x0D0DC0DE;

// Stream results of the read entries.
enum : std::int32_t {
    AGENT_READ_FAILED = -3,
    AGENT_BAD_HANDLE = -4,
    AGENT_END_OF_DATA = -9,
    AGENT_ATTR_BUFFER_SMALL = -11,
};

// The identity of one object of one agent: a length and agent-private bytes.
struct OBJECT_HANDLE {
    std::uint32_t length;
    unsigned char data[];
};

using FindFirstObjectHandleFn = std::uint32_t (*)(const char* rootKey, FINDHANDLE* find, OBJECT_HANDLE* object);
using FindNextObjectHandleFn = std::uint32_t (*)(FINDHANDLE find, OBJECT_HANDLE* object);
using CloseFindObjectHandleFn = std::uint32_t (*)(FINDHANDLE find);
using OpenObjectFn = std::int32_t (*)(OBJHANDLE* object, const OBJECT_HANDLE* handle);
using ReadObjectFn = std::int32_t (*)(OBJHANDLE object, unsigned char* buffer, std::uint32_t size,
                                      std::uint32_t* count);
using ReadObjectAttributesFn = std::int32_t (*)(OBJHANDLE object, std::int32_t* date, unsigned char* buffer,
                                                std::uint32_t size, std::uint32_t* needed,
                                                std::uint32_t* count);
using SeekObjectFn = std::int32_t (*)(OBJHANDLE object, std::uint16_t origin, std::int32_t offset);
using TellObjectFn = std::int32_t (*)(OBJHANDLE object, std::uint32_t* position);
using GetInfoObjectFn = std::int32_t (*)(OBJHANDLE object, std::uint32_t id, void* info);
using CloseObjectFn = std::int32_t (*)(OBJHANDLE object);
// `parent` and `page` are the host's window objects (a QWidget in this
// build); the agent creates its page in a module of its own that is loaded
// only then, so windowless processes never load window code.
using AddRootFn = std::uint32_t (*)(void* parent, const char* agentKey, int* flag);
using EditRootFn = std::uint32_t (*)(void* parent, const char* rootKey, int* flag);
using RemoveRootFn = std::uint32_t (*)(void* parent, const char* rootKey, int* removed);
using CreatePropertyPageFn = std::uint32_t (*)(void* parent, const char* rootText, void** page);
using ValidatePropertyPageFn = int (*)();
using DestroyPropertyPageFn = int (*)();
using ActivatePropertyPageFn = void (*)();
using GetDisplayInfoFn = std::uint32_t (*)(const OBJECT_HANDLE* object, int* smallIcon, int* largeIcon);
using RunObjectFn = std::uint32_t (*)(const OBJECT_HANDLE* object);
using GetAttributeNamesFn = std::uint32_t (*)(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed,
                                              std::uint32_t* count);
using GetDebugFn = int (*)();
using SetDebugFn = void (*)(int on);
using DeinitAgentFn = int (*)();

// Entries 3 to 9 of the table: what reading an open object needs.
struct READ_VECTORS {
    OpenObjectFn openObject;
    ReadObjectFn readObject;
    ReadObjectAttributesFn readObjectAttributes;
    SeekObjectFn seekObject;
    TellObjectFn tellObject;
    GetInfoObjectFn getInfoObject;
    CloseObjectFn closeObject;
};

// The 23 entry points, in their fixed order (READ_VECTORS is entries 3-9).
struct AGENT_VECTORS {
    FindFirstObjectHandleFn findFirstObjectHandle;  // 0
    FindNextObjectHandleFn findNextObjectHandle;    // 1
    CloseFindObjectHandleFn closeFindObjectHandle;  // 2
    READ_VECTORS read;                              // 3-9
    AddRootFn addRoot;                              // 10
    EditRootFn editRoot;                            // 11
    RemoveRootFn removeRoot;                        // 12
    CreatePropertyPageFn createPropertyPage;        // 13
    ValidatePropertyPageFn validatePropertyPage;    // 14
    DestroyPropertyPageFn destroyPropertyPage;      // 15
    ActivatePropertyPageFn activatePropertyPage;    // 16
    GetDisplayInfoFn getDisplayInfo;                // 17
    RunObjectFn runObject;                          // 18
    GetAttributeNamesFn getAttributeNames;          // 19
    GetDebugFn getDebug;                            // 20
    SetDebugFn setDebug;                            // 21
    DeinitAgentFn deinitAgent;                      // 22
};
static_assert(sizeof(AGENT_VECTORS) == 23 * sizeof(void*), "the agent table has 23 entries");

using LogFunction = void (*)(const char* format, ...);

// The one export of an agent library.
using InitAgentFn = std::uint32_t (*)(const char* agentKey, LogFunction log, const char* language,
                                      AGENT_VECTORS** vectors, const char** typeName);
inline constexpr const char* AGENT_INIT_EXPORT = "initAgent";

// The conversion kit's redirected-input header: twelve pointer-sized fields;
// the procedures receive the address of the record that begins with it.
struct RIO_HEADER {
    std::int32_t (*close)(void* io);
    std::int32_t (*read)(void* io, unsigned char* buffer, std::uint32_t size, std::uint32_t* count);
    void* write;
    std::int32_t (*seek)(void* io, std::uint16_t origin, std::int32_t offset);
    std::int32_t (*tell)(void* io, std::uint32_t* position);
    std::int32_t (*getInfo)(void* io, std::uint32_t id, void* info);
    void* open;
    void* reserved[5];
};
static_assert(sizeof(RIO_HEADER) == 12 * sizeof(void*), "the kit header has twelve fields");

// The one information request the kit makes through getInfo: does the
// object's name give no type (a file whose name has no extension)? An
// object that answers 0 and stores a non-zero std::uint32_t at `info` is
// read only in a format the kit identifies by its content, never in the
// fallback format; any other answer leaves the fallback to the caller.
inline constexpr std::uint32_t RIO_INFO_UNTYPED_NAME = 0x4B534401;

struct RIO_OBJECT {
    RIO_HEADER header;
    std::uint32_t tag;
    const READ_VECTORS* vectors;
    OBJHANDLE object;
};

// Opens the object through the agent and wraps it for the kit; returns the
// record's address, or AGENT_INVALID_HANDLE when the agent cannot open it
// (or its table lacks openObject or closeObject). A wrapper whose entry the
// agent left empty answers AGENT_BAD_HANDLE.
std::intptr_t rIoConnect(const OBJECT_HANDLE* object, const READ_VECTORS* vectors);
std::int32_t rIoReadObject(void* io, unsigned char* buffer, std::uint32_t size, std::uint32_t* count);
std::int32_t rIoReadObjectAttributes(void* io, std::int32_t* date, unsigned char* buffer, std::uint32_t size,
                                     std::uint32_t* needed, std::uint32_t* count);
std::int32_t rIoSeekObject(void* io, std::uint16_t origin, std::int32_t offset);
std::int32_t rIoTellObject(void* io, std::uint32_t* position);
std::int32_t rIoGetInfoObject(void* io, std::uint32_t id, void* info);
std::int32_t rIoCloseObject(void* io);

// Appends the object string of an agent id and an object handle to `text`.
void ObjectToObjectString(std::uint32_t agentId, const OBJECT_HANDLE* object, std::string& text);

// Decodes an object string. On success returns 1 and hands out a handle
// allocated with std::malloc (the caller frees it with std::free). A string
// that is too short for its length field, or has a character that is not a
// hexadecimal digit, returns 0 and hands out nothing.
int ObjectStringToObject(const char* text, std::uint32_t* agentId, OBJECT_HANDLE** object);

// The attribute buffer (readObjectAttributes) and the attribute-name buffer
// (getAttributeNames): one pointer-sized field per text, each pointing at a
// zero-terminated text stored behind the array in the same buffer, in order.
// Attribute texts come in pairs: name, value, name, value ...
std::uint32_t AgentTextBufferSize(const std::vector<std::string>& texts);

// Writes the buffer; false (nothing written) when `size` is below
// AgentTextBufferSize(texts).
bool WriteAgentTextBuffer(const std::vector<std::string>& texts, unsigned char* buffer, std::uint32_t size);

// Reads `count` texts from a buffer written in this process. False when a
// pointer leaves the buffer or a text is not terminated inside it.
bool ReadAgentTextBuffer(const unsigned char* buffer, std::uint32_t size, std::uint32_t count,
                         std::vector<std::string>* texts);
