// The file agent (ksd_file): documents in directories. This file is the
// plug-in's face: initAgent, the table of entry points, and the agent's
// process-wide state that the entries work on.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "Custextn.h"
#include "agent_log.h"
#include "attributes.h"
#include "enum_settings.h"
#include "enumeration.h"
#include "file_object.h"
#include "icon_cache.h"
#include "ksd_agent.h"
#include "ksd_cmn.h"
#include "open_with.h"
#include "platform/errors.h"
#include "agent_strings.h"

namespace {

// Everything the agent holds in one process, from the first initAgent to
// the last deinitAgent: several agent tables of one process share the one
// loaded library. The diagnostics flag lives as long as the library.
struct FileAgent {
    int users = 0;
    AgentLog log;
    AgentStrings strings;
    std::string agentKey;
    std::string typeName;
    std::unique_ptr<Enumeration> walk;  // one enumeration at a time
    std::unordered_map<OBJHANDLE, std::unique_ptr<FileObject>> objects;
    IconCache icons;
    std::unique_ptr<CCustomExtension> converters;  // from the first initAgent to the last deinitAgent
};

FileAgent agent;

// Handles are addresses of our records, but only values we handed out and
// have not taken back are ever dereferenced.
Enumeration* live_walk(FINDHANDLE find) {
    Enumeration* walk = agent.walk.get();
    return walk && find == reinterpret_cast<FINDHANDLE>(&walk->record) && walk->record.tag == AGENT_FIND_TAG
               ? walk
               : nullptr;
}

FileObject* live_object(OBJHANDLE object) {
    const auto it = agent.objects.find(object);
    return it != agent.objects.end() && it->second->tag == AGENT_OBJECT_TAG ? it->second.get() : nullptr;
}

std::uint32_t findFirstObjectHandle(const char* rootKey, FINDHANDLE* find, OBJECT_HANDLE* object) {
    if (!find) return plat::ERROR_INVALID_PARAMETER;
    *find = AGENT_INVALID_HANDLE;
    if (!rootKey || !object) return plat::ERROR_INVALID_PARAMETER;
    agent.walk.reset();
    try {
        auto walk = std::make_unique<Enumeration>();
        walk->settings = read_enumeration_settings(agent.agentKey, rootKey, agent.log);
        if (enumeration_start(*walk, agent.strings, agent.log) != 0) return plat::ERROR_NO_MORE_FILES;
        const std::uint32_t result = enumeration_next(*walk, object, agent.log);
        // On 122 the handle stays valid; a repeated first call starts afresh.
        if (result == 0 || result == plat::ERROR_INSUFFICIENT_BUFFER) {
            agent.walk = std::move(walk);
            *find = reinterpret_cast<FINDHANDLE>(&agent.walk->record);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return plat::ERROR_NOT_ENOUGH_MEMORY;
    }
}

std::uint32_t findNextObjectHandle(FINDHANDLE find, OBJECT_HANDLE* object) {
    AGENT_DEBUG(agent.log, "File agent - entered findNextObjectHandle");
    Enumeration* walk = live_walk(find);
    if (!walk) return plat::ERROR_INVALID_HANDLE;
    if (!object) return plat::ERROR_INVALID_PARAMETER;
    try {
        return enumeration_next(*walk, object, agent.log);
    } catch (const std::bad_alloc&) {
        return plat::ERROR_NOT_ENOUGH_MEMORY;
    }
}

std::uint32_t closeFindObjectHandle(FINDHANDLE find) {
    Enumeration* walk = live_walk(find);
    if (!walk) return plat::ERROR_INVALID_HANDLE;
    walk->record.tag = 0;
    agent.walk.reset();
    return 0;
}

std::int32_t openObject(OBJHANDLE* out, const OBJECT_HANDLE* handle) {
    if (!out) return plat::ERROR_INVALID_PARAMETER;
    *out = AGENT_INVALID_HANDLE;
    if (!agent.converters) return plat::ERROR_INVALID_HANDLE;  // not initialised
    try {
        std::unique_ptr<FileObject> file;
        const std::int32_t result = file_open(handle, *agent.converters, &file, agent.log);
        if (result != 0) return result;
        const auto address = reinterpret_cast<OBJHANDLE>(file.get());
        agent.objects.emplace(address, std::move(file));
        *out = address;
        return 0;
    } catch (const std::bad_alloc&) {
        return plat::ERROR_NOT_ENOUGH_MEMORY;
    }
}

std::int32_t readObject(OBJHANDLE object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    FileObject* file = live_object(object);
    if (!file) return AGENT_BAD_HANDLE;
    if (!count || (!buffer && size)) return AGENT_READ_FAILED;
    return file_read(*file, buffer, size, count);
}

// "EnableOLE" under "Agents": summary information is read unless it is 0.
bool summary_enabled() {
    std::uint32_t enabled = 1;
    GetRegValue((std::string(KSD_ROOT_KEY) + "\\Agents").c_str(), "EnableOLE", &enabled);
    return enabled == 1;
}

std::int32_t readObjectAttributes(OBJHANDLE object, std::int32_t* date, unsigned char* buffer, std::uint32_t size,
                                  std::uint32_t* needed, std::uint32_t* count) {
    FileObject* file = live_object(object);
    if (!file) return AGENT_BAD_HANDLE;
    if (!date || !needed || !count) return AGENT_READ_FAILED;
    *date = file_date(*file);
    std::vector<std::string> texts;
    try {
        texts = file_attributes(*file, agent.strings, summary_enabled());
    } catch (const std::bad_alloc&) {
        *count = 0;
        return AGENT_READ_FAILED;
    }
    *needed = AgentTextBufferSize(texts);
    if (!WriteAgentTextBuffer(texts, buffer, size)) return AGENT_ATTR_BUFFER_SMALL;
    *count = static_cast<std::uint32_t>(texts.size() / 2);
    return 0;
}

std::int32_t seekObject(OBJHANDLE object, std::uint16_t origin, std::int32_t offset) {
    FileObject* file = live_object(object);
    return file ? file_seek(*file, origin, offset) : AGENT_BAD_HANDLE;
}

std::int32_t tellObject(OBJHANDLE object, std::uint32_t* position) {
    FileObject* file = live_object(object);
    if (!file) return AGENT_BAD_HANDLE;
    return position ? file_tell(*file, position) : AGENT_READ_FAILED;
}

// The conversion kit's information requests: none is answered.
constexpr std::int32_t kNoInformation = 42;

std::int32_t getInfoObject(OBJHANDLE object, std::uint32_t, void*) {
    return live_object(object) ? kNoInformation : AGENT_BAD_HANDLE;
}

std::int32_t closeObject(OBJHANDLE object) {
    FileObject* file = live_object(object);
    if (!file) return AGENT_BAD_HANDLE;
    file->tag = 0;
    agent.objects.erase(object);
    return 0;
}

// The settings page lives in a window module of its own, loaded only when
// a host shows it; this build has none, so there is no page to create.
std::uint32_t createPropertyPage(void*, const char*, void** page) {
    if (page) *page = nullptr;
    return plat::ERROR_CALL_NOT_IMPLEMENTED;
}

int validatePropertyPage() { return 1; }
int destroyPropertyPage() { return 0; }
void activatePropertyPage() {}

std::uint32_t getDisplayInfo(const OBJECT_HANDLE* object, int* smallIcon, int* largeIcon) {
    if (!smallIcon || !largeIcon) return plat::ERROR_INVALID_PARAMETER;
    try {
        agent.icons.lookup(handle_path(object), agent.strings.get(STR_NO_EXTENSION), smallIcon, largeIcon);
        return 0;
    } catch (const std::bad_alloc&) {
        return plat::ERROR_NOT_ENOUGH_MEMORY;
    }
}

std::uint32_t runObject(const OBJECT_HANDLE* object) { return open_with_application(handle_path(object)); }

std::uint32_t getAttributeNames(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed,
                                std::uint32_t* count) {
    if (!needed || !count) return plat::ERROR_INVALID_PARAMETER;
    const std::vector<std::string> names = attribute_names(agent.strings);
    *needed = AgentTextBufferSize(names);
    if (!WriteAgentTextBuffer(names, buffer, size)) return plat::ERROR_INSUFFICIENT_BUFFER;
    *count = static_cast<std::uint32_t>(names.size());
    return 0;
}

int getDebug() { return agent.log.debug() ? 1 : 0; }
void setDebug(int on) { agent.log.set_debug(on != 0); }

int deinitAgent() {
    if (agent.users == 0 || --agent.users > 0) return 0;
    agent.icons.clear();
    agent.walk.reset();
    agent.objects.clear();
    agent.converters.reset();
    agent.strings.release();
    agent.log.detach();
    return 0;
}

AGENT_VECTORS vectors = {
    findFirstObjectHandle,
    findNextObjectHandle,
    closeFindObjectHandle,
    {openObject, readObject, readObjectAttributes, seekObject, tellObject, getInfoObject, closeObject},
    nullptr,  // addRoot: roots are made by the settings page and the installer
    nullptr,  // editRoot
    nullptr,  // removeRoot
    createPropertyPage,
    validatePropertyPage,
    destroyPropertyPage,
    activatePropertyPage,
    getDisplayInfo,
    runObject,
    getAttributeNames,
    getDebug,
    setDebug,
    deinitAgent,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t initAgent(const char* agentKey, LogFunction log,
                                                                          const char* language,
                                                                          AGENT_VECTORS** outVectors,
                                                                          const char** outTypeName) {
    if (!agentKey || !outVectors || !outTypeName) return plat::ERROR_INVALID_PARAMETER;
    agent.log.attach(log);
    AGENT_DEBUG(agent.log, "initAgent start");
    if (agent.users++ == 0) {
        agent.strings.load(language ? language : "");
        agent.agentKey = agentKey;
        agent.typeName = agent.strings.get(STR_TYPE_NAME);
        agent.converters = std::make_unique<CCustomExtension>();
        agent.converters->Start(agent.agentKey, agent.log);
    }
    *outVectors = &vectors;
    *outTypeName = agent.typeName.c_str();
    return 0;
}
