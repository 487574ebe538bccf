// The file agent (ksd_file): documents in directories. This file is the
// plug-in's face: initAgent, the table of entry points, and the agent's
// process-wide state that the entries work on.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Custextn.h"
#include "agent_log.h"
#include "agent_records.h"
#include "attributes.h"
#include "enum_settings.h"
#include "enumeration.h"
#include "file_names.h"
#include "file_object.h"
#include "icon_cache.h"
#include "ksd_agent.h"
#include "ksd_cmn.h"
#include "open_with.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "settings_page.h"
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
    WalkSlot<Enumeration> walk;  // one enumeration at a time
    ObjectTable<FileObject> objects;
    IconCache icons;
    std::unique_ptr<CCustomExtension> converters;  // from the first initAgent to the last deinitAgent
    SettingsPage page;
};

FileAgent agent;

std::uint32_t findFirstObjectHandle(const char* rootKey, FINDHANDLE* find, OBJECT_HANDLE* object) {
    if (!rootKey) {
        if (find) *find = AGENT_INVALID_HANDLE;
        return plat::ERROR_INVALID_PARAMETER;
    }
    return agent.walk.first(find, object, [&](Enumeration& walk, OBJECT_HANDLE* first) {
        walk.settings = read_enumeration_settings(agent.agentKey, rootKey, agent.log);
        if (const std::uint32_t result = enumeration_start(walk, agent.strings, agent.log); result != 0) return result;
        return enumeration_next(walk, first, agent.log);
    });
}

std::uint32_t findNextObjectHandle(FINDHANDLE find, OBJECT_HANDLE* object) {
    AGENT_DEBUG(agent.log, "File agent - entered findNextObjectHandle");
    return agent.walk.next(find, object,
                           [](Enumeration& walk, OBJECT_HANDLE* next) { return enumeration_next(walk, next, agent.log); });
}

std::uint32_t closeFindObjectHandle(FINDHANDLE find) { return agent.walk.close(find); }

std::int32_t openObject(OBJHANDLE* out, const OBJECT_HANDLE* handle) {
    return agent.objects.open(out, [&](std::unique_ptr<FileObject>* file) {
        if (!agent.converters) return std::int32_t{plat::ERROR_INVALID_HANDLE};  // not initialised
        return file_open(handle, *agent.converters, file, agent.log);
    });
}

std::int32_t readObject(OBJHANDLE object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    FileObject* file = agent.objects.live(object);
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
    FileObject* file = agent.objects.live(object);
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
    return answer_attributes(texts, buffer, size, needed, count);
}

std::int32_t seekObject(OBJHANDLE object, std::uint16_t origin, std::int32_t offset) {
    FileObject* file = agent.objects.live(object);
    return file ? file_seek(*file, origin, offset) : AGENT_BAD_HANDLE;
}

std::int32_t tellObject(OBJHANDLE object, std::uint32_t* position) {
    FileObject* file = agent.objects.live(object);
    if (!file) return AGENT_BAD_HANDLE;
    return position ? file_tell(*file, position) : AGENT_READ_FAILED;
}

// The conversion kit's information requests: only the one about the name
// is answered, so that a file whose name has no extension is read only in
// a format its content shows (README and scripts are; programs are not).
std::int32_t getInfoObject(OBJHANDLE object, std::uint32_t id, void* info) {
    const FileObject* file = agent.objects.live(object);
    if (!file) return AGENT_BAD_HANDLE;
    if (id != RIO_INFO_UNTYPED_NAME || !info) return AGENT_NO_INFORMATION;
    const std::uint32_t untyped = file_name(file->path).find('.') == std::string_view::npos ? 1 : 0;
    std::memcpy(info, &untyped, sizeof untyped);
    return 0;
}

std::int32_t closeObject(OBJHANDLE object) { return agent.objects.close(object); }

// The settings page lives in a window module of its own, loaded only when
// a host shows it: a child of the host's window, so no host window, no page
// (and no window code loaded).
std::uint32_t createPropertyPage(void* parent, const char* rootKey, void** page) {
    if (!page) return plat::ERROR_INVALID_PARAMETER;
    *page = nullptr;
    if (!parent) return plat::ERROR_INVALID_PARAMETER;
    const FilePageContext context{agent.agentKey, rootKey ? rootKey : "", agent.typeName, &agent.strings, &agent.log};
    return agent.page.create(parent, context, page) ? 0u : std::uint32_t{plat::ERROR_CALL_NOT_IMPLEMENTED};
}

int validatePropertyPage() { return 1; }

int destroyPropertyPage() {
    agent.page.destroy();
    return 0;
}

void activatePropertyPage() { agent.page.activate(); }

std::uint32_t getDisplayInfo(const OBJECT_HANDLE* object, int* smallIcon, int* largeIcon) {
    if (!smallIcon || !largeIcon) return plat::ERROR_INVALID_PARAMETER;
    try {
        const std::string path = handle_path(object);
        const std::string key =
            fold_case(plat::utf8_to_cp1252(path_extension(path, agent.strings.get(STR_NO_EXTENSION))));
        agent.icons.lookup(key, [&] { return plat::mime_icon_name(path); }, smallIcon, largeIcon);
        return 0;
    } catch (const std::bad_alloc&) {
        return plat::ERROR_NOT_ENOUGH_MEMORY;
    }
}

std::uint32_t runObject(const OBJECT_HANDLE* object) { return open_with_application(handle_path(object)); }

std::uint32_t getAttributeNames(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed,
                                std::uint32_t* count) {
    return answer_names(attribute_names(agent.strings), buffer, size, needed, count);
}

int getDebug() { return agent.log.debug() ? 1 : 0; }
void setDebug(int on) { agent.log.set_debug(on != 0); }

int deinitAgent() {
    if (agent.users == 0 || --agent.users > 0) return 0;
    agent.page.destroy();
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
