// The default settings of an installation, written by the installer into a
// fresh or an existing settings store. A value the user already has is never
// changed, except "AppPath", which always names this installation.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

// Writes the defaults: "Language", "AppPath", the two index directories
// (created below the data home), the agents with their first roots and the
// file types to index. `firstRoot` is the directory of the file agent's
// first root (UTF-8; made absolute), used only when it has no root yet.
// 0, or a system error number with a text for the user in *problem.
std::uint32_t install_defaults(const std::string& firstRoot, std::string* problem);

}  // namespace installer
