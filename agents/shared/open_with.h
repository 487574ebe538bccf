// Opening a file in the application the user has for its type.
#pragma once

#include <cstdint>
#include <string>

// Runs the opener ("xdg-open", or the program named by $ORVANE_OPENER) with
// the path as its one argument. 0, or a system error number: 2 for a file
// that is not there, 123 for a path that is not absolute, 1155 when no
// application can open it, 110 when the application failed.
std::uint32_t open_with_application(const std::string& path);
