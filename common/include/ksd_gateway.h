// Gateways: plug-in libraries through which the search window searches
// sources other than the local index (an Internet search service, say).
// They are registered in the settings store like agents and each hands back
// a table of operations from its one export, initGateway.
//
// Settings layout under KSD_ROOT_KEY:
//   Gateways\<gateway>  "DLL" (library file), "Type" (source index of its
//                       results, never 0), "Name" (display name),
//                       "Enable" (0 = not loaded; missing or other = loaded)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ksd_agent.h"
#include "platform/library.h"

// Result codes of the gateway operations besides the system error numbers.
inline constexpr std::uint32_t GATEWAY_E_NOMORE = 0xE0040210u;   // no (further) results
inline constexpr std::uint32_t GATEWAY_E_CONNECT = 0xE0040211u;  // cannot connect to the service
inline constexpr std::uint32_t GATEWAY_E_TIMEOUT = 0xE0040212u;  // the connection timed out

// One source record of getSources. Only the first two fields are read;
// `name` is Windows-1252 and stays valid while the gateway is loaded.
struct GATEWAY_SOURCE {
    std::uint32_t id;
    const char* name;
};

using GatewayStartSearchFn = std::uint32_t (*)(void** search, const char* query, const char* ranking,
                                               std::uint32_t* total);
// `buffer` receives one record in the layout of KSDSEARCHRESULT.
using GatewayGetSearchResultsFn = std::uint32_t (*)(void* search, void* buffer, std::uint32_t size,
                                                    std::uint32_t* needed);
using GatewayEndSearchFn = std::uint32_t (*)(void* search);
// `parent` is the host's window object (a QWidget in this build).
using GatewaySetupFn = std::uint32_t (*)(void* parent, const char* setupText, std::uint32_t* value);
// `buffer` receives *count GATEWAY_SOURCE records.
using GatewayGetSourcesFn = std::uint32_t (*)(unsigned char* buffer, std::uint32_t size, std::uint32_t* needed,
                                              std::uint32_t* count);
using GatewayDeinitFn = std::uint32_t (*)();

// The operations of a gateway, in their fixed order (17 slots). Slots 3-9
// and 15 are part of the table but called by no part of the system.
struct GATEWAY_VECTORS {
    GatewayStartSearchFn startSearch;            // 0
    GatewayGetSearchResultsFn getSearchResults;  // 1
    GatewayEndSearchFn endSearch;                // 2
    void* unused3to9[7];                         // 3-9
    GetDisplayInfoFn getDisplayInfo;             // 10: as the agents' entry
    RunObjectFn runObject;                       // 11: as the agents' entry
    GetAttributeNamesFn getAttributeNames;       // 12: the agents' name buffer
    GatewaySetupFn setup;                        // 13
    GatewayGetSourcesFn getSources;              // 14
    void* unused15;                              // 15
    GatewayDeinitFn deinitGateway;               // 16
};
static_assert(sizeof(GATEWAY_VECTORS) == 17 * sizeof(void*), "the gateway table has 17 slots");

// The one export of a gateway library; its result is not examined.
using InitGatewayFn = std::uint32_t (*)(const char* keyPath, const char* language, GATEWAY_VECTORS** vectors);
inline constexpr const char* GATEWAY_INIT_EXPORT = "initGateway";

// One loaded gateway.
struct GATEWAY_ENTRY {
    std::string setupText;                  // handed to `setup`; the loader leaves it empty
    std::unique_ptr<plat::Library> module;  // the loaded library
    GATEWAY_VECTORS* vectors = nullptr;     // as initGateway handed it back
    std::uint32_t type = 0;                 // "Type"
    std::string name;                       // "Name"
};

// The process's table of loaded gateways. It does not change between
// construction and destruction, so any thread may call the operations of
// its entries while it exists.
class CGateway {
public:
    // Loads every enabled gateway.
    CGateway();
    // Loads only the first registered gateway of `type`, enabled or not.
    explicit CGateway(std::uint32_t type);
    // Calls each gateway's deinitGateway, then unloads it.
    ~CGateway();
    CGateway(const CGateway&) = delete;
    CGateway& operator=(const CGateway&) = delete;

    std::uint32_t GetCount() const;
    // Index in `entries` of the first loaded gateway of `type`; GetCount()
    // when there is none.
    std::uint32_t GetIndex(std::uint32_t type) const;

    // The loaded gateways in registration order; callers read the fields
    // directly.
    std::vector<GATEWAY_ENTRY> entries;

private:
    // Loads the library of a registration into a new last entry; false
    // (nothing added) when it cannot be loaded or lacks initGateway.
    bool LoadGateway(const std::string& keyPath, std::uint32_t type, const std::string& dllPath,
                     const std::string& name);
};

// Full path of the "Gateways" key below HKEY_LOCAL_MACHINE.
std::string GatewaysKeyPath();

// Key paths of the registered gateways, in the store's order; *count
// (optional) receives their number. Creates the "Gateways" key when missing.
std::vector<std::string> EnumGateways(std::uint32_t* count = nullptr);

// Reads "DLL", "Type" and "Name" of a gateway key: 1, or 0 at the first
// value that cannot be read.
int GetGatewayData(const std::string& keyPath, std::uint32_t* type, std::string& dllPath, std::string& name);
