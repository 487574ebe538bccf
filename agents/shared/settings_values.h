// The values of one settings key, as agents read lists kept there
// (extensions, exclusions, profiles).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/registry.h"

// Calls visit(name, type, data) for every value of a key of the machine
// hive; a missing key has none.
template <typename Visit>
void for_each_value(const std::string& key, Visit visit) {
    plat::HKEY handle = nullptr;
    if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, key, &handle) != plat::ERROR_SUCCESS) return;
    std::string name;
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    for (std::uint32_t i = 0; plat::reg_enum_value(handle, i, &name, &type, &data) == plat::ERROR_SUCCESS; ++i)
        visit(name, type, data);
    plat::reg_close_key(handle);
}

// The text of a value's data without its terminating zeros.
inline std::string value_text(const std::vector<unsigned char>& data) {
    std::string text(data.begin(), data.end());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}
