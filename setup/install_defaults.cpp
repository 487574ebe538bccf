#include "install_defaults.h"

#include <strings.h>

#include <filesystem>
#include <string_view>
#include <vector>

#include "default_types.h"
#include "folders.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/home.h"
#include "platform/registry.h"

namespace installer {

namespace {

constexpr const char* kNoExtension = " No Extension";

// The agents of this installation, with the types the bridge and the
// query translation read as their sources: the file agent 0 ("xx0"), the
// mail agent the first mail type (1; mail is "xx1" to "xx6"), the
// browser-cache agent 7 ("xx7"). Agents added later get theirs from
// "NextType", which never hands out a reserved number.
struct AgentDefaults {
    const char* key;
    const char* dll;
    const char* name;
    std::uint32_t type;
};
constexpr AgentDefaults kAgents[] = {
    {"File", "ksd_file", "Documents", 0},
    {"MAPI", "ksd_mapi", "Mail", 1},
    {"NSCache", "ksd_nsc", "Browser Cache", 7},
};
constexpr std::uint32_t kFirstFreeType = 8;

// The mail agent's one root, whose contents it ignores.
constexpr const char* kMailRoot = "MSExchange";

struct Store {
    std::uint32_t error = 0;

    bool has(const std::string& key, const char* name) const {
        plat::HKEY handle = nullptr;
        if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, &handle) != plat::ERROR_SUCCESS) return false;
        const bool found = plat::reg_query_value(handle, name, nullptr, nullptr, nullptr) == plat::ERROR_SUCCESS;
        plat::reg_close_key(handle);
        return found;
    }
    void set(const std::string& key, const char* name, const std::string& text) {
        if (!error && !SetRegValue(key.c_str(), name, text)) error = plat::get_last_error();
    }
    void set(const std::string& key, const char* name, std::uint32_t number) {
        if (!error && !SetRegValue(key.c_str(), name, number)) error = plat::get_last_error();
    }
    template <typename T>
    void set_default(const std::string& key, const char* name, const T& value) {
        if (!has(key, name)) set(key, name, value);
    }
};

// The text of a file-system path as the settings store keeps it; false when
// Windows-1252 cannot spell it.
bool store_text(const std::string& utf8, std::string* cp1252) {
    *cp1252 = plat::utf8_to_cp1252(utf8);
    return plat::cp1252_to_utf8(*cp1252) == utf8;
}

std::uint32_t index_directories(Store& store, std::string* problem) {
    const std::string idx = std::string(KSD_ROOT_KEY) + "\\Idx";
    const std::string home = plat::orvane_home();
    const std::pair<const char*, const char*> locations[] = {{"IndexLocation", "a"}, {"SearchLocation", "b"}};
    for (const auto& [name, dir] : locations) {
        std::string stored;
        if (!GetRegValue(idx.c_str(), name, stored)) {
            if (!store_text(home + "/index/" + dir, &stored)) {
                *problem = "The data home " + home + " cannot be named in the settings store.";
                return plat::ERROR_INVALID_NAME;
            }
            store.set(idx, name, stored);
        }
        std::error_code failed;
        std::filesystem::create_directories(plat::cp1252_to_utf8(stored), failed);
        if (failed) {
            *problem = "The index directory " + plat::cp1252_to_utf8(stored) + " cannot be created: " +
                       failed.message() + ".";
            return plat::error_from_errno(failed.value());
        }
    }
    return 0;
}

bool reserved_type(std::uint32_t type) { return type < kFirstFreeType; }

// The type an agent key must have, when it has a fixed one.
bool fixed_type(const std::string& agentKey, std::uint32_t* type) {
    const std::string name = agentKey.substr(agentKey.rfind('\\') + 1);
    for (const AgentDefaults& defaults : kAgents) {
        if (strcasecmp(name.c_str(), defaults.key) != 0) continue;
        *type = defaults.type;
        return true;
    }
    return false;
}

// Gives every agent its fixed type, and every other agent that holds a
// reserved number (an installation made before the numbers were reserved)
// a free one; then "NextType" one above the highest type, at least the
// first free one. Everything else of the agents is kept.
void agent_types(Store& store) {
    std::uint32_t next = kFirstFreeType;
    std::vector<std::string> moved;
    for (const std::string& agent : EnumAgents()) {
        std::uint32_t type = 0;
        const bool typed = GetRegValue(agent.c_str(), "Type", &type);
        std::uint32_t fixed = 0;
        if (fixed_type(agent, &fixed)) {
            if (!typed || type != fixed) store.set(agent, "Type", fixed);
        } else if (typed && reserved_type(type)) {
            moved.push_back(agent);
        } else if (typed && type >= next && type < AGENT_TYPE_ALL) {
            next = type + 1;
        }
    }
    for (const std::string& agent : moved) store.set(agent, "Type", next++);
    std::uint32_t stored = 0;
    if (!GetRegValue(AgentsKeyPath().c_str(), "NextType", &stored) || stored < next)
        store.set(AgentsKeyPath(), "NextType", next);
}

// The agent's first root, unless it has one: numbered from 1, with its
// name.
void first_root(Store& store, const std::string& agentKey, const std::string& rootPath, const std::string& name) {
    plat::HKEY roots = nullptr;
    std::string first;
    bool hasRoot = false;
    if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, agentKey + "\\Roots", &roots) == plat::ERROR_SUCCESS) {
        hasRoot = plat::reg_enum_key(roots, 0, &first) == plat::ERROR_SUCCESS;
        plat::reg_close_key(roots);
    }
    if (hasRoot || store.error) return;
    store.error = new_root(agentKey, rootPath, name);
}

}  // namespace

std::uint32_t install_defaults(const std::string& firstRoot, std::string* problem) {
    std::string rootPath, storedRoot, appPath;
    if (const std::uint32_t error = folder_path(firstRoot, &rootPath, &storedRoot, problem)) return error;
    if (!store_text(plat::install_dir(), &appPath)) {
        *problem = "The installation directory " + plat::install_dir() + " has characters the settings store cannot keep.";
        return plat::ERROR_INVALID_NAME;
    }

    Store store;
    store.set_default(KSD_ROOT_KEY, "Language", std::string("EN"));
    store.set(KSD_ROOT_KEY, "AppPath", appPath);
    if (const std::uint32_t error = index_directories(store, problem)) return error;

    const std::string agents = AgentsKeyPath();
    for (const AgentDefaults& defaults : kAgents) {
        const std::string key = agents + "\\" + defaults.key;
        store.set_default(key, "DLL", std::string(defaults.dll));
        store.set_default(key, "Enable", std::uint32_t{1});
        store.set_default(key, "Name", std::string(defaults.name));
    }
    agent_types(store);

    const std::string fileAgent = agents + "\\File";
    first_root(store, fileAgent, storedRoot, next_folder_name());
    // The browser-cache agent walks every cache it finds; its one root is
    // what the indexing run enumerates it through.
    first_root(store, agents + "\\NSCache", "", "Browser Cache");
    const std::string mailRoot = agents + "\\MAPI\\Roots\\" + kMailRoot;
    if (!RegKeyExists((agents + "\\MAPI\\Roots").c_str())) {
        store.set(mailRoot, "Name", std::string(kMailRoot));
        store.set(mailRoot, "Path", std::string(kMailRoot));
    }
    const std::string extensions = fileAgent + "\\IndexedExtensions";
    for (std::string_view extension : kDefaultFileTypes)
        store.set_default(extensions, std::string(extension).c_str(), std::uint32_t{1});
    // Files without an extension (README, COPYING, scripts) are offered; the
    // conversion kit reads them only when their content shows a document
    // format, so programs and pictures are left out.
    store.set_default(extensions, kNoExtension, std::uint32_t{1});

    if (store.error) {
        std::string text;
        GetSystemErrorString(static_cast<int>(store.error), &text);
        *problem = "The settings store refused a value: " + text;
    }
    return store.error;
}

}  // namespace installer
