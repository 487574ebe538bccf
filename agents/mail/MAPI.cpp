// The mail agent (ksd_mapi): messages and attachments in the user's local
// mail stores. This file is the plug-in's face: initAgent, the table of
// entry points, and the agent's process-wide state that the entries work on.
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "agent_log.h"
#include "agent_records.h"
#include "ksd_agent.h"
#include "mail_display.h"
#include "mail_object.h"
#include "mail_page.h"
#include "mail_state.h"
#include "mail_strings.h"
#include "mail_walk.h"
#include "platform/errors.h"

namespace {

// Everything the agent holds in one process, from the first initAgent to
// the last deinitAgent: several agent tables of one process share the one
// loaded library. The diagnostics flag lives as long as the library.
struct MailAgent {
    // Count of initAgent calls not yet matched by deinitAgent. Only the first call sets things up,
    // and only the last teardown clears them.
    int users = 0;
    AgentLog log;
    MailStrings strings{"ksd_mapi", mail_builtin_string};
    // initAgent hands out a pointer into this string, so it is assigned only when `users` goes
    // from 0 to 1.
    std::string typeName;
    // Made by the first initAgent and reset by the last deinitAgent. Every entry dereferences it,
    // so the entries may only run between those two calls.
    std::unique_ptr<MailState> state;
    WalkSlot<MailWalk> walk;  // one enumeration at a time
    ObjectTable<MailObject> objects;
    std::unique_ptr<MailPage> page;  // one settings page at a time
    // Post-incremented in openObject, so the first open sees 0 and logs differently from the later
    // ones.
    std::uint32_t opened = 0;        // objects opened in this process
    // Set by each successful closeObject; openObject logs the time since then.
    std::chrono::steady_clock::time_point lastClosed;
};

MailAgent agent;

// For example, a start 1.5 s ago gives 1.5.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Null for a handle that is not open; the object entries answer AGENT_BAD_HANDLE for it.
MailObject* live_object(OBJHANDLE object) { return agent.objects.live(object); }

std::uint32_t findFirstObjectHandle(const char* rootKey, FINDHANDLE* find, OBJECT_HANDLE* object) {
    // Without a root key, the caller's find handle is set invalid so it is never closed by
    // mistake.
    if (!rootKey) {
        if (find) *find = AGENT_INVALID_HANDLE;
        return plat::ERROR_INVALID_PARAMETER;
    }
    return agent.walk.first(find, object, [](MailWalk& walk, OBJECT_HANDLE* first) {
        MailState& state = *agent.state;
        // Enumeration is the indexer's work, so the host kind is switched before the walk starts.
        state.hostKind = HostKind::indexer;
        // A walk that cannot start answers as an empty enumeration.
        if (!walk.start(state)) return std::uint32_t{plat::ERROR_NO_MORE_FILES};
        // Reset so findNextObjectHandle numbers its log lines from 1 for each new walk.
        state.objectCounter = 0;
        AGENT_DEBUG(agent.log, "Retrieving the first MAPI object");
        return walk.next(first);
    });
}

std::uint32_t findNextObjectHandle(FINDHANDLE find, OBJECT_HANDLE* object) {
    return agent.walk.next(find, object, [](MailWalk& walk, OBJECT_HANDLE* next) {
        // Pre-incremented: the first call after findFirst logs "1th".
        AGENT_DEBUG(agent.log, "Retrieving the %dth MAPI object", static_cast<int>(++agent.state->objectCounter));
        return walk.next(next);
    });
}

std::uint32_t closeFindObjectHandle(FINDHANDLE find) { return agent.walk.close(find); }

std::int32_t openObject(OBJHANDLE* out, const OBJECT_HANDLE* handle) {
    // With 3 objects opened before, this logs "4th" and the time since the last close.
    if (agent.opened++ == 0)
        AGENT_DEBUG(agent.log, "\n\n\n\nOpening the first MAPI object\n");
    else
        AGENT_DEBUG(agent.log, "\n\n\n\nOpening %dth MAPI object. Time since previous was closed:   %.2f seconds",
                    static_cast<int>(agent.opened), seconds_since(agent.lastClosed));
    // Every open object is a user of the mail state until it is closed.
    MailState& state = *agent.state;
    AGENT_DEBUG(agent.log, "Getting message stream ");
    // The state gains a user before the open. A failed open gives it back at once, and a
    // successful one gives it back in closeObject, so starts and releases stay balanced.
    state.start();
    const std::int32_t result = agent.objects.open(
        out, [&](std::unique_ptr<MailObject>* object) { return mail_open(state, handle, object); });
    if (result != 0) state.release();
    return result;
}

std::int32_t readObject(OBJHANDLE object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count) {
    MailObject* mail = live_object(object);
    if (!mail) return AGENT_BAD_HANDLE;
    // `count` is always needed; `buffer` may be null only when `size` is zero.
    if (!count || (!buffer && size)) return AGENT_READ_FAILED;
    return mail_read(*mail, buffer, size, count);
}

// A message without any date.
constexpr std::int32_t kNoDate = -5;

std::int32_t readObjectAttributes(OBJHANDLE object, std::int32_t* date, unsigned char* buffer, std::uint32_t size,
                                  std::uint32_t* needed, std::uint32_t* count) {
    MailObject* mail = live_object(object);
    if (!mail) return AGENT_BAD_HANDLE;
    if (!date || !needed || !count) return AGENT_READ_FAILED;
    const std::int64_t time = mail_date(*mail);
    // A date of zero or less, or one too large for 32 bits, answers kNoDate before `date`,
    // `buffer`, `needed` or `count` is touched.
    if (time <= 0 || time > INT32_MAX) return kNoDate;
    *date = static_cast<std::int32_t>(time);
    std::vector<std::string> texts;
    try {
        // Out of memory here answers a read failure with a count of zero instead of letting the
        // exception leave the entry.
        texts = mail_attributes(*mail, agent.strings);
    } catch (const std::bad_alloc&) {
        *count = 0;
        return AGENT_READ_FAILED;
    }
    return answer_attributes(texts, buffer, size, needed, count);
}

std::int32_t seekObject(OBJHANDLE object, std::uint16_t origin, std::int32_t offset) {
    MailObject* mail = live_object(object);
    return mail ? mail_seek(*mail, origin, offset) : AGENT_BAD_HANDLE;
}

std::int32_t tellObject(OBJHANDLE object, std::uint32_t* position) {
    MailObject* mail = live_object(object);
    if (!mail) return AGENT_BAD_HANDLE;
    return position ? mail_tell(*mail, position) : AGENT_READ_FAILED;
}

std::int32_t getInfoObject(OBJHANDLE object, std::uint32_t, void*) {
    // A live handle never has extra information.
    return live_object(object) ? AGENT_NO_INFORMATION : AGENT_BAD_HANDLE;
}

std::int32_t closeObject(OBJHANDLE object) {
    // Read statistics are logged only when debugging is on and the handle is live.
    if (const MailObject* mail = live_object(object); mail && agent.log.debug()) {
        AGENT_DEBUG(agent.log, "Number of calls to readObject:\t%d", static_cast<int>(mail->reads));
        if (mail->reads)
            AGENT_DEBUG(agent.log, "Time elapsed between first and last readObject call: %.2f seconds",
                        std::chrono::duration<double>(mail->lastRead - mail->firstRead).count());
        AGENT_DEBUG(agent.log, "\n\nClosed object. Elapsed time between opening and closing: %.2f seconds\n\n",
                    seconds_since(mail->opened));
    }
    // A handle that is not open returns before the release, so it cannot take a user away from the
    // state.
    if (agent.objects.close(object) != 0) return AGENT_BAD_HANDLE;
    agent.state->release();
    agent.lastClosed = std::chrono::steady_clock::now();
    return 0;
}

std::uint32_t createPropertyPage(void* parent, const char*, void** page) {
    if (!page) return plat::ERROR_INVALID_PARAMETER;
    *page = nullptr;
    // The old page is destroyed before the new one is made, so at most one exists. A null from
    // `create` still answers 0, with `*page` null.
    agent.page.reset();
    agent.page = MailPage::create(*agent.state, parent);
    *page = agent.page ? agent.page->widget() : nullptr;
    return 0;
}

// Without a page (no window module) there is nothing to keep the user on.
int validatePropertyPage() {
    // Stores the page's settings and always accepts.
    if (agent.page) agent.page->store();
    return 1;
}

int destroyPropertyPage() {
    agent.page.reset();
    return 0;
}

void activatePropertyPage() {
    if (agent.page) agent.page->fill();
}

std::uint32_t getDisplayInfo(const OBJECT_HANDLE* object, int* smallIcon, int* largeIcon) {
    if (!smallIcon || !largeIcon) return plat::ERROR_INVALID_PARAMETER;
    try {
        return item_icons(*agent.state, object, smallIcon, largeIcon);
    } catch (const std::bad_alloc&) {
        return plat::ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Filled from kVectors on the first initAgent; every caller gets a pointer to this one table.
AGENT_VECTORS vectors = {};

// The item is read through the agent's own read entries in `vectors`.
std::uint32_t runObject(const OBJECT_HANDLE* object) { return run_item(*agent.state, object, &vectors.read); }

std::uint32_t getAttributeNames(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed,
                                std::uint32_t* count) {
    if (!needed || !count) return plat::ERROR_INVALID_PARAMETER;
    return answer_names(attribute_names(agent.strings), buffer, size, needed, count);
}

int getDebug() { return agent.log.debug() ? 1 : 0; }
void setDebug(int on) { agent.log.set_debug(on != 0); }

int deinitAgent() {
    // Extra calls when no user is left do nothing. Otherwise only the call that takes `users` to
    // zero tears down.
    if (agent.users == 0 || --agent.users > 0) return 0;
    // The page, the walk and the objects, each made with the mail state, are cleared before the
    // state itself.
    agent.page.reset();
    agent.walk.reset();
    agent.objects.clear();
    agent.state.reset();
    agent.strings.release();
    agent.log.detach();
    return 0;
}

// Entries 10-12 (root management) have no caller: the installer makes the
// agent's one root.
const AGENT_VECTORS kVectors = {
    findFirstObjectHandle,
    findNextObjectHandle,
    closeFindObjectHandle,
    {openObject, readObject, readObjectAttributes, seekObject, tellObject, getInfoObject, closeObject},
    nullptr,
    nullptr,
    nullptr,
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
    // A missing argument fails before the log is attached or a user is counted.
    if (!agentKey || !outVectors || !outTypeName) return plat::ERROR_INVALID_PARAMETER;
    agent.log.attach(log);
    AGENT_DEBUG(agent.log, "initAgent start");
    // Only the first user loads the strings, makes the state and learns the host kind from this
    // process's command line. Later users get the same table and type name.
    if (agent.users++ == 0) {
        vectors = kVectors;
        // A null language is passed on as an empty one.
        agent.strings.load(language ? language : "");
        agent.typeName = agent.strings.get(STR_TYPE_NAME);
        agent.state = std::make_unique<MailState>(agentKey, agent.log, agent.strings);
        const std::string commandLine = process_command_line();
        agent.state->hostKind = host_kind_of(commandLine);
        if (agent.state->hostKind == HostKind::unknown)
            AGENT_DEBUG(agent.log, "Failed to make sense of %s", commandLine.c_str());
        // The conversion worker uses the mail state for its whole life.
        if (agent.state->hostKind == HostKind::worker) agent.state->start();
    }
    *outVectors = &vectors;
    *outTypeName = agent.typeName.c_str();
    return 0;
}
