// Handing a file or a web address to the program that shows it: the
// desktop's opener, or a program the user named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The desktop's opener: the program named by $ORVANE_OPENER when it is set
// (the tests' stand-in), otherwise "xdg-open".
std::string desktop_opener();

inline constexpr std::uint32_t kOpenerWaitMs = 5000;
// What a window's own thread waits: a missing browser is told within it,
// and a browser that xdg-open runs itself keeps the window waiting no longer.
inline constexpr std::uint32_t kOpenerWindowWaitMs = 1500;

// Runs `program` with `target` as its one argument (an argument vector,
// never a shell) and waits up to `waitMs` for it. xdg-open ends at once for
// desktops that hand the target to a running service; in its generic mode it
// runs the application itself and ends with it, so a program still running
// then has started it. Results: 0; 2 when it exits 2 (xdg-open: the file is
// not there); 1155 (no application associated) when it cannot be started or
// exits 3 (xdg-open: no method available, such as no web browser for a
// page); 110 for any other failing exit.
std::uint32_t open_with(std::string_view program, const std::string& target, std::uint32_t waitMs = kOpenerWaitMs);

}  // namespace plat
