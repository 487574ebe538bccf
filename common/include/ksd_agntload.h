// The agent registry and loader: which agents the settings store lists, and
// each process's table of them, loaded by type.
//
// Settings layout under KSD_ROOT_KEY:
//   Agents                "NextType"           next type number to hand out
//   Agents\<agent>        "DLL" "Type" "Enable" "Name" "NextRoot"
//   Agents\<agent>\Roots\<n>  "Path" (and the agent's own values)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ksd_agent.h"
#include "platform/library.h"

// Full path of the "Agents" key below HKEY_LOCAL_MACHINE.
std::string AgentsKeyPath();

// Agent types from this number up mark agents that failed to load in this
// process; 9999 stands for all agents in the search forms.
inline constexpr std::uint32_t AGENT_TYPE_ALL = 9999;
inline constexpr std::uint32_t AGENT_FIRST_FAILED_TYPE = 10000;

// One registered agent.
struct AGENT_ENTRY {
    std::string keyPath;                    // "Agents" key path + "\" + agent key name
    std::uint32_t type = 0;                 // "Type", or a substitute >= 10000 after a failed load
    std::int32_t enabled = 0;               // 1 when enabled (and, after loading, loaded)
    std::unique_ptr<plat::Library> module;  // null when not loaded
    AGENT_VECTORS* vectors = nullptr;       // null when not loaded
    std::string tag;                        // "xx" + type in lower-case hexadecimal
    std::string name;                       // type name from initAgent, else "Name"
    std::string root;                       // key path of the first root; "" when none
    std::string dllPath;                    // "DLL"
};

// The process's table of agents. Not synchronised: create and use it on one
// thread. Failures are shown through plat::message_box with the common
// library's texts 16-21 (and logged while CommonGetDebug() is set).
class CAgent {
public:
    CAgent() = default;
    ~CAgent();  // unloads every entry whose `enabled` is non-zero
    CAgent(const CAgent&) = delete;
    CAgent& operator=(const CAgent&) = delete;

    // All registered agents; the enabled ones loaded. Called once per object.
    void Load();
    // Only the agent of `type`: 1 when it is registered, enabled and loaded.
    int Load(std::uint32_t type);

    std::uint32_t GetCountTotal() const;
    std::uint32_t GetCountEnabled() const;
    int GetIndexTotal(std::uint32_t type, std::uint32_t* index) const;
    int GetIndexEnabled(std::uint32_t type, std::uint32_t* index) const;

    // Loads (1) or unloads (any other value) an agent at run time and stores
    // "Enable"; a failed load stores nothing.
    void SetEnable(std::uint32_t type, int enable);

    // Whether the loaded entry `index` has the entry point `entry` of its
    // table (an agent may leave entries empty). One that has not gets the
    // loader's message 17 with the system's text for a missing procedure,
    // as a library without initAgent does.
    template <typename Function>
    bool HasEntry(std::uint32_t index, Function AGENT_VECTORS::*entry) const {
        const AGENT_VECTORS* vectors = entries[index].vectors;
        if (vectors && vectors->*entry) return true;
        ReportMissingEntry(index);
        return false;
    }

    // In table order; callers read the fields directly.
    std::vector<AGENT_ENTRY> entries;
    std::uint32_t nextFailedType = AGENT_FIRST_FAILED_TYPE;

private:
    // Fills entry `index` from an agent's registration and loads it when
    // enabled; false when the load failed.
    bool FillEntry(std::uint32_t index, const std::string& keyPath, std::uint32_t type,
                   const std::string& dllPath, int enable);
    void MarkFailed(AGENT_ENTRY& entry);
    void UnloadAll();
    int LoadAgent(std::uint32_t index);
    void UnloadAgent(std::uint32_t index);
    void ReportMissingEntry(std::uint32_t index) const;
    static void GetAgentRoot(std::uint32_t type, std::string* root);
};

// Key paths of the registered agents, in the store's order; *count (optional)
// receives their number. Creates the "Agents" key when missing.
std::vector<std::string> EnumAgents(std::uint32_t* count = nullptr);

// Reads "DLL", "Type" and "Enable" of an agent key: 1, or 0 at the first
// value that cannot be read. A missing "Type" is assigned from "NextType",
// which goes up by one.
int GetAgentData(const std::string& keyPath, std::uint32_t* type, std::string& dllPath, int* enable);

// Key paths of the roots of the agent of `type` ("<agent>\Roots\<n>"), in the
// store's order; empty when no agent has that type.
std::vector<std::string> EnumRoots(std::uint32_t type);

// Creates the next numbered root of an agent with "Path" = `path` and
// advances "NextRoot"; the new key path goes to `newRootKey`. 1 or 0.
int CreateNextRootKey(const char* agentKeyPath, const std::string& path, std::string& newRootKey);
