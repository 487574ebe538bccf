// Showing a cached page again: its address handed to the user's browser.
#pragma once

#include <cstdint>
#include <string>

// The program the "Browser" setting (Windows-1252 text) names: "" for none
// (the desktop's opener serves); the program "netscape" in it when it is a
// directory (the browser's installation directory); otherwise the program
// itself: a path, or a name without "/" looked up on PATH.
std::string browser_program(const std::string& setting);

// Whether the setting names a browser that exists: nothing (the desktop's
// opener), a directory, an executable file, or a name found on PATH.
bool browser_setting_valid(const std::string& setting);

// Opens `address` with the browser of the setting, or the desktop's opener,
// as its one argument (never through a shell): 0, or a system error number
// (plat::open_with). An address that is not http, https or ftp is never
// handed over: 123.
std::uint32_t open_page(const std::string& setting, const std::string& address);
