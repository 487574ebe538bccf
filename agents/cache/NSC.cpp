// The browser-cache agent (ksd_nsc): the pages of the browsers' disk caches.
// This file is the plug-in's face: initAgent, the table of entry points, and
// the agent's process-wide state that the entries work on.
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "agent_log.h"
#include "agent_records.h"
#include "cache_object.h"
#include "cache_strings.h"
#include "enumeration.h"
#include "file_types.h"
#include "icon_cache.h"
#include "ksd_agent.h"
#include "ksd_cmn.h"
#include "navigator_cache.h"
#include "object_handle.h"
#include "open_page.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/message_box.h"
#include "settings_page.h"

namespace {

// The icon cache holds this many types.
constexpr std::size_t kIconTypes = 10;

// Everything the agent holds in one process, from the first initAgent to
// the last deinitAgent: several agent tables of one process share the one
// loaded library. The diagnostics flag and the file-type selection live as
// long as the library.
struct CacheAgent {
    int users = 0;
    AgentLog log;
    ModuleStrings strings = cache_strings();
    std::string agentKey;
    std::string typeName;
    std::string browser;       // "Browser" (Windows-1252)
    std::string navigatorDir;  // the cache index's directory, found at initAgent
    TypeSelection selection;
    WalkSlot<Enumeration> walk;  // one enumeration at a time
    ObjectTable<CacheObject> objects;
    IconCache icons{kIconTypes};
    SettingsPage page;
};

CacheAgent agent;

// The browser settings, read at initAgent and again when the page stores them.
void read_settings() {
    agent.browser.clear();
    GetRegValue(agent.agentKey.c_str(), "Browser", agent.browser);
    agent.navigatorDir = find_navigator_cache(agent.agentKey, agent.log);
    AGENT_DEBUG(agent.log, "NSCache - cache directory \"%s\"", plat::utf8_to_cp1252(agent.navigatorDir).c_str());
}

// The root key is not used: every enumeration walks all the caches.
std::uint32_t findFirstObjectHandle(const char*, FINDHANDLE* find, OBJECT_HANDLE* object) {
    return agent.walk.first(find, object, [](Enumeration& walk, OBJECT_HANDLE* first) {
        enumeration_start(walk, agent.navigatorDir);
        return enumeration_next(walk, first, agent.selection, agent.log);
    });
}

std::uint32_t findNextObjectHandle(FINDHANDLE find, OBJECT_HANDLE* object) {
    return agent.walk.next(find, object, [](Enumeration& walk, OBJECT_HANDLE* next) {
        return enumeration_next(walk, next, agent.selection, agent.log);
    });
}

std::uint32_t closeFindObjectHandle(FINDHANDLE find) { return agent.walk.close(find); }

std::int32_t openObject(OBJHANDLE* out, const OBJECT_HANDLE* handle) {
    return agent.objects.open(out,
                              [&](std::unique_ptr<CacheObject>* object) { return cache_open(handle, object, agent.log); });
}

std::int32_t readObject(OBJHANDLE handle, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    CacheObject* object = agent.objects.live(handle);
    if (!object) return AGENT_BAD_HANDLE;
    if (!count || (!buffer && size)) return AGENT_READ_FAILED;
    return cache_read(*object, buffer, size, count);
}

std::int32_t readObjectAttributes(OBJHANDLE handle, std::int32_t* date, unsigned char* buffer, std::uint32_t size,
                                  std::uint32_t* needed, std::uint32_t* count) {
    CacheObject* object = agent.objects.live(handle);
    if (!object) return AGENT_BAD_HANDLE;
    if (!date || !needed || !count) return AGENT_READ_FAILED;
    std::vector<std::string> texts;
    try {
        texts = cache_attributes(*object, agent.strings, date);
    } catch (const std::bad_alloc&) {
        *count = 0;
        return AGENT_READ_FAILED;
    }
    return answer_attributes(texts, buffer, size, needed, count);
}

std::int32_t seekObject(OBJHANDLE handle, std::uint16_t origin, std::int32_t offset) {
    CacheObject* object = agent.objects.live(handle);
    return object ? cache_seek(*object, origin, offset) : AGENT_BAD_HANDLE;
}

std::int32_t tellObject(OBJHANDLE handle, std::uint32_t* position) {
    CacheObject* object = agent.objects.live(handle);
    if (!object) return AGENT_BAD_HANDLE;
    return position ? cache_tell(*object, position) : AGENT_READ_FAILED;
}

// The conversion kit's information requests: none is answered.
std::int32_t getInfoObject(OBJHANDLE handle, std::uint32_t, void*) {
    return agent.objects.live(handle) ? -1 : AGENT_BAD_HANDLE;
}

std::int32_t closeObject(OBJHANDLE handle) { return agent.objects.close(handle); }

// What the page shows: the settings in use.
CachePageFields current_fields() {
    std::string cache = agent.navigatorDir;
    if (cache.empty()) {
        GetRegValue(agent.agentKey.c_str(), "Cache", cache);
        cache = plat::cp1252_to_utf8(cache);
    }
    return {plat::cp1252_to_utf8(agent.browser), cache, agent.selection.types.load()};
}

std::uint32_t createPropertyPage(void* parent, const char*, void** page) {
    if (!page) return plat::ERROR_INVALID_PARAMETER;
    *page = nullptr;
    const CachePageTexts texts{agent.strings.get(STR_BROWSER_LABEL), agent.strings.get(STR_CACHE_LABEL),
                               agent.strings.get(STR_TYPES_LABEL)};
    return agent.page.create(parent, texts, current_fields(), page) ? 0u
                                                                    : std::uint32_t{plat::ERROR_CALL_NOT_IMPLEMENTED};
}

bool refuse(unsigned message) {
    plat::message_box(agent.strings.get(message), agent.typeName, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    return false;
}

// An empty field is accepted: no browser named (the desktop's opener shows
// pages) and no cache index.
int validatePropertyPage() {
    CachePageFields fields;
    if (!agent.page.read(&fields)) return 1;
    const std::string browser = plat::utf8_to_cp1252(fields.browser);
    const std::string cache = plat::utf8_to_cp1252(fields.cache);
    if (!browser_setting_valid(browser)) return refuse(STR_BAD_BROWSER);
    struct stat st {};
    if (!fields.cache.empty() && (stat(fields.cache.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return refuse(STR_BAD_CACHE);
    agent.selection.types = fields.types & kAllTypes;
    agent.selection.chosen = true;
    SetRegValue(agent.agentKey.c_str(), "Browser", browser);
    SetRegValue(agent.agentKey.c_str(), "Cache", cache);
    read_settings();
    return 1;
}

int destroyPropertyPage() {
    agent.page.destroy();
    return 0;
}

void activatePropertyPage() { agent.page.fill(current_fields()); }

std::uint32_t getDisplayInfo(const OBJECT_HANDLE* object, int* smallIcon, int* largeIcon) {
    if (!smallIcon || !largeIcon) return plat::ERROR_INVALID_PARAMETER;
    CacheHandle handle;
    if (!decode_handle(object, &handle)) handle = CacheHandle();
    try {
        if (handle.entryFile) {
            agent.icons.lookup(handle.mimeType, [&] { return plat::mime_type_icon_name(handle.mimeType); }, smallIcon,
                               largeIcon);
        } else {
            const std::string key = type_key(handle.path.substr(handle.path.rfind('/') + 1));
            agent.icons.lookup(key, [&] { return plat::mime_icon_name(key); }, smallIcon, largeIcon);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return plat::ERROR_NOT_ENOUGH_MEMORY;
    }
}

std::uint32_t runObject(const OBJECT_HANDLE* object) {
    CacheHandle handle;
    if (!decode_handle(object, &handle)) return plat::ERROR_INVALID_NAME;
    return open_page(agent.browser, handle.address);
}

std::uint32_t getAttributeNames(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed,
                                std::uint32_t* count) {
    return answer_names({agent.strings.get(STR_TITLE), agent.strings.get(STR_LOCATION)}, buffer, size, needed, count);
}

int getDebug() { return agent.log.debug() ? 1 : 0; }
void setDebug(int on) { agent.log.set_debug(on != 0); }

int deinitAgent() {
    if (agent.users == 0 || --agent.users > 0) return 0;
    agent.page.destroy();
    agent.icons.clear();
    agent.walk.reset();
    agent.objects.clear();
    agent.strings.release();
    agent.log.detach();
    return 0;
}

AGENT_VECTORS vectors = {
    findFirstObjectHandle,
    findNextObjectHandle,
    closeFindObjectHandle,
    {openObject, readObject, readObjectAttributes, seekObject, tellObject, getInfoObject, closeObject},
    nullptr,  // addRoot: the agent walks every cache whatever its root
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
        read_settings();
    }
    *outVectors = &vectors;
    *outTypeName = agent.typeName.c_str();
    return 0;
}
