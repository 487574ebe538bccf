// The agent loader: the registrations under "Agents" and each process's
// table of loaded agents.
#include <cstdio>
#include <string>
#include <utility>

#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/errors.h"
#include "platform/message_box.h"
#include "platform/registry.h"

namespace {

constexpr const char* kCaption = "Orvane Search";

// Fills the loader's text `id` (inserts are %s, in order) and shows it; the
// same text goes to the log while the library's debug flag is set.
void report(unsigned id, const std::string& first, const std::string& second = {}) {
    const std::string format = LoadCommonString(id);
    const int size = std::snprintf(nullptr, 0, format.c_str(), first.c_str(), second.c_str());
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::snprintf(text.data(), text.size() + 1, format.c_str(), first.c_str(), second.c_str());
    if (CommonGetDebug()) WriteLogEntry(__FILE__, __LINE__, "%s", text.c_str());
    plat::message_box(text, kCaption, plat::MB_OK);
}

std::string error_text(std::uint32_t code) {
    std::string text;
    GetSystemErrorString(static_cast<int>(code), &text);
    return text;
}

// Sub-key paths of `keyPath` ("<keyPath>\<name>"), creating the key when it
// is missing. The listing ends at the first error, as at the end.
std::vector<std::string> list_sub_keys(const std::string& keyPath) {
    std::vector<std::string> paths;
    plat::HKEY key = nullptr;
    if (plat::reg_create_key(plat::HKEY_LOCAL_MACHINE, keyPath, &key) != plat::ERROR_SUCCESS) return paths;
    std::string name;
    for (std::uint32_t i = 0; plat::reg_enum_key(key, i, &name) == plat::ERROR_SUCCESS; ++i)
        paths.push_back(keyPath + "\\" + name);
    plat::reg_close_key(key);
    return paths;
}

std::string type_tag(std::uint32_t type) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "xx%x", type);
    return tag;
}

}  // namespace

std::string AgentsKeyPath() { return std::string(KSD_ROOT_KEY) + "\\Agents"; }

std::vector<std::string> EnumAgents(std::uint32_t* count) {
    std::vector<std::string> paths = list_sub_keys(AgentsKeyPath());
    if (count) *count = static_cast<std::uint32_t>(paths.size());
    return paths;
}

int GetAgentData(const std::string& keyPath, std::uint32_t* type, std::string& dllPath, int* enable) {
    if (!GetRegValue(keyPath.c_str(), "DLL", dllPath)) return 0;
    if (!GetRegValue(keyPath.c_str(), "Type", type)) {
        // Only a missing value is assigned a number: a value that exists but
        // cannot be read must not silently give the agent a new identity.
        if (plat::get_last_error() != plat::ERROR_FILE_NOT_FOUND) return 0;
        const std::string agents = AgentsKeyPath();
        std::uint32_t next = 0;
        if (!GetRegValue(agents.c_str(), "NextType", &next)) return 0;
        if (!SetRegValue(agents.c_str(), "NextType", next + 1)) return 0;
        if (!SetRegValue(keyPath.c_str(), "Type", next)) return 0;
        *type = next;
    }
    std::int32_t enabled = 0;
    if (!GetRegValue(keyPath.c_str(), "Enable", &enabled)) return 0;
    *enable = enabled;
    return 1;
}

std::vector<std::string> EnumRoots(std::uint32_t type) {
    for (const std::string& agent : EnumAgents()) {
        std::uint32_t agentType = 0;
        if (GetRegValue(agent.c_str(), "Type", &agentType) && agentType == type)
            return list_sub_keys(agent + "\\Roots");
    }
    return {};
}

int CreateNextRootKey(const char* agentKeyPath, const std::string& path, std::string& newRootKey) {
    std::uint32_t next = 0;
    GetRegValue(agentKeyPath, "NextRoot", &next);
    newRootKey = std::string(agentKeyPath) + "\\Roots\\" + std::to_string(next);
    if (!SetRegValue(newRootKey.c_str(), "Path", path)) return 0;
    return SetRegValue(agentKeyPath, "NextRoot", next + 1) ? 1 : 0;
}

CAgent::~CAgent() { UnloadAll(); }

void CAgent::UnloadAll() {
    for (std::uint32_t i = 0; i < entries.size(); ++i)
        if (entries[i].enabled) UnloadAgent(i);
    entries.clear();
}

void CAgent::GetAgentRoot(std::uint32_t type, std::string* root) {
    const std::vector<std::string> roots = EnumRoots(type);
    *root = roots.empty() ? std::string() : roots.front();
}

bool CAgent::FillEntry(std::uint32_t index, const std::string& keyPath, std::uint32_t type,
                       const std::string& dllPath, int enable) {
    AGENT_ENTRY& entry = entries[index];
    GetAgentRoot(type, &entry.root);
    entry.keyPath = keyPath;
    entry.type = type;
    entry.dllPath = dllPath;
    entry.tag = type_tag(type);
    entry.enabled = enable;
    entry.module.reset();
    entry.vectors = nullptr;
    if (!enable) {
        GetRegValue(keyPath.c_str(), "Name", entry.name);
        return true;
    }
    return LoadAgent(index) != 0;
}

void CAgent::MarkFailed(AGENT_ENTRY& entry) {
    entry.type = nextFailedType++;
    if (entry.name.empty()) GetRegValue(entry.keyPath.c_str(), "Name", entry.name);
    entry.enabled = 0;
    entry.module.reset();
    entry.vectors = nullptr;
}

void CAgent::Load() {
    UnloadAll();  // a second Load() starts from an empty table
    const std::vector<std::string> agents = EnumAgents();
    entries.resize(agents.size());
    for (std::size_t i = 0; i < agents.size(); ++i) {
        AGENT_ENTRY& entry = entries[i];
        std::uint32_t type = 0;
        std::string dllPath;
        int enable = 0;
        if (!GetAgentData(agents[i], &type, dllPath, &enable)) {
            report(18, agents[i]);
            entry.keyPath = agents[i];
            MarkFailed(entry);
            continue;
        }
        if (!FillEntry(static_cast<std::uint32_t>(i), agents[i], type, dllPath, enable)) MarkFailed(entry);
    }
}

int CAgent::Load(std::uint32_t type) {
    UnloadAll();
    for (const std::string& agent : EnumAgents()) {
        std::uint32_t agentType = 0;
        std::string dllPath;
        int enable = 0;
        if (!GetAgentData(agent, &agentType, dllPath, &enable)) {
            report(18, agent);
            return 0;
        }
        if (agentType != type) continue;
        // A one-entry table; without a match it stays empty, so that no
        // blank entry answers lookups.
        entries.resize(1);
        if (!FillEntry(0, agent, agentType, dllPath, enable)) {
            // Failed like in the full load, so that the destructor never
            // calls into an agent that is not there.
            MarkFailed(entries[0]);
            return 0;
        }
        return enable ? 1 : 0;
    }
    return 0;
}

std::uint32_t CAgent::GetCountTotal() const { return static_cast<std::uint32_t>(entries.size()); }

std::uint32_t CAgent::GetCountEnabled() const {
    std::uint32_t count = 0;
    for (const AGENT_ENTRY& entry : entries)
        if (entry.enabled == 1) ++count;
    return count;
}

int CAgent::GetIndexTotal(std::uint32_t type, std::uint32_t* index) const {
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type == type) {
            *index = i;
            return 1;
        }
    }
    return 0;
}

int CAgent::GetIndexEnabled(std::uint32_t type, std::uint32_t* index) const {
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type == type && entries[i].enabled == 1) {
            *index = i;
            return 1;
        }
    }
    return 0;
}

void CAgent::SetEnable(std::uint32_t type, int enable) {
    std::uint32_t index = 0;
    if (!GetIndexTotal(type, &index)) return;
    AGENT_ENTRY& entry = entries[index];
    if (entry.enabled == enable) return;
    if (enable == 1) {
        if (!LoadAgent(index)) return;
        entry.enabled = 1;
        SetRegValue(entry.keyPath.c_str(), "Enable", std::uint32_t{1});
        return;
    }
    if (entry.module) UnloadAgent(index);
    entry.enabled = 0;
    SetRegValue(entry.keyPath.c_str(), "Enable", std::uint32_t{0});
}

int CAgent::LoadAgent(std::uint32_t index) {
    AGENT_ENTRY& entry = entries[index];
    entry.module.reset();
    entry.vectors = nullptr;

    std::uint32_t error = 0;
    std::unique_ptr<plat::Library> module = plat::Library::load(entry.dllPath, &error);
    if (!module) {
        report(16, entry.keyPath, error_text(error));
        return 0;
    }
    const auto initAgent = module->function<InitAgentFn>(AGENT_INIT_EXPORT);
    if (!initAgent) {
        report(17, entry.keyPath, error_text(plat::ERROR_PROC_NOT_FOUND));
        return 0;
    }
    AGENT_VECTORS* vectors = nullptr;
    const char* typeName = nullptr;
    if (initAgent(entry.keyPath.c_str(), WriteToLog, GetLanguage(), &vectors, &typeName) != 0 || !vectors) {
        report(19, entry.keyPath);
        return 0;
    }
    entry.module = std::move(module);
    entry.vectors = vectors;
    entry.name = typeName ? typeName : "";
    return 1;
}

void CAgent::ReportMissingEntry(std::uint32_t index) const {
    report(17, entries[index].keyPath, error_text(plat::ERROR_PROC_NOT_FOUND));
}

void CAgent::UnloadAgent(std::uint32_t index) {
    AGENT_ENTRY& entry = entries[index];
    if (entry.vectors && entry.vectors->deinitAgent && entry.vectors->deinitAgent() != 0)
        report(21, entry.name, error_text(plat::get_last_error()));
    entry.vectors = nullptr;
    entry.module.reset();
}
