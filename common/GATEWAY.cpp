// The gateway loader: the registrations under "Gateways" and each process's
// table of loaded gateways.
#include <string>
#include <utility>

#include "ksd_cmn.h"
#include "ksd_gateway.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace {

// The search window keeps a gateway's type in the upper 16 bits of a source
// value and marks local results with 0, so other types cannot be told apart
// from the local index or from each other there.
bool usable_type(std::uint32_t type) { return type != 0 && type <= 0xFFFF; }

void debug_log(const char* what, const std::string& keyPath) {
    if (CommonGetDebug()) WriteLogEntry(__FILE__, __LINE__, "Gateway %s left out: %s", keyPath.c_str(), what);
}

}  // namespace

std::string GatewaysKeyPath() { return std::string(KSD_ROOT_KEY) + "\\Gateways"; }

std::vector<std::string> EnumGateways(std::uint32_t* count) {
    std::vector<std::string> paths;
    const std::string keyPath = GatewaysKeyPath();
    plat::HKEY key = nullptr;
    if (plat::reg_create_key(plat::HKEY_LOCAL_MACHINE, keyPath, &key) == plat::ERROR_SUCCESS) {
        std::string name;
        for (std::uint32_t i = 0; plat::reg_enum_key(key, i, &name) == plat::ERROR_SUCCESS; ++i)
            paths.push_back(keyPath + "\\" + name);
        plat::reg_close_key(key);
    }
    if (count) *count = static_cast<std::uint32_t>(paths.size());
    return paths;
}

int GetGatewayData(const std::string& keyPath, std::uint32_t* type, std::string& dllPath, std::string& name) {
    if (!GetRegValue(keyPath.c_str(), "DLL", dllPath)) return 0;
    if (!GetRegValue(keyPath.c_str(), "Type", type)) return 0;
    if (!GetRegValue(keyPath.c_str(), "Name", name)) return 0;
    return 1;
}

CGateway::CGateway() {
    for (const std::string& keyPath : EnumGateways()) {
        std::uint32_t enable = 1;
        if (GetRegValue(keyPath.c_str(), "Enable", &enable) && enable == 0) continue;
        std::uint32_t type = 0;
        std::string dllPath;
        std::string name;
        if (!GetGatewayData(keyPath, &type, dllPath, name)) {
            debug_log("its values cannot be read", keyPath);
            continue;
        }
        if (!usable_type(type)) {
            debug_log("its type is 0 or above 0xFFFF", keyPath);
            continue;
        }
        LoadGateway(keyPath, type, dllPath, name);
    }
}

CGateway::CGateway(std::uint32_t type) {
    if (!usable_type(type)) return;
    for (const std::string& keyPath : EnumGateways()) {
        std::uint32_t gatewayType = 0;
        std::string dllPath;
        std::string name;
        if (!GetGatewayData(keyPath, &gatewayType, dllPath, name) || gatewayType != type) continue;
        LoadGateway(keyPath, type, dllPath, name);
        return;
    }
}

CGateway::~CGateway() {
    for (GATEWAY_ENTRY& entry : entries) {
        if (entry.vectors->deinitGateway) entry.vectors->deinitGateway();
        entry.vectors = nullptr;
        entry.module.reset();
    }
}

bool CGateway::LoadGateway(const std::string& keyPath, std::uint32_t type, const std::string& dllPath,
                           const std::string& name) {
    std::unique_ptr<plat::Library> module = plat::Library::load(dllPath);
    if (!module) {
        debug_log("its library does not load", keyPath);
        return false;
    }
    const auto initGateway = module->function<InitGatewayFn>(GATEWAY_INIT_EXPORT);
    if (!initGateway) {
        debug_log("its library has no initGateway", keyPath);
        return false;
    }
    GATEWAY_VECTORS* vectors = nullptr;
    initGateway(keyPath.c_str(), GetLanguage(), &vectors);
    // The result is not examined, but a gateway that handed back no table
    // has nothing that could be called.
    if (!vectors) {
        debug_log("initGateway handed back no table", keyPath);
        return false;
    }
    GATEWAY_ENTRY& entry = entries.emplace_back();
    entry.module = std::move(module);
    entry.vectors = vectors;
    entry.type = type;
    entry.name = name;
    return true;
}

std::uint32_t CGateway::GetCount() const { return static_cast<std::uint32_t>(entries.size()); }

std::uint32_t CGateway::GetIndex(std::uint32_t type) const {
    for (std::uint32_t i = 0; i < entries.size(); ++i)
        if (entries[i].type == type) return i;
    return GetCount();
}
