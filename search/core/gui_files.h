// The search window's files in the installation directory ("AppPath"): the
// button bitmaps and the help. The help is HTML, "help/ksd_gui[<language>].html",
// opened in the user's browser through xdg-open.
#pragma once

#include <cstdint>
#include <string>

// A file of the installation directory (file-system path, UTF-8). "AppPath"
// of the root key names the directory; the running installation's own
// directory stands in when it is missing or empty.
std::string AppPathFile(const std::string& name);

// The bitmap file of a button ("main", "advanced", "simple", "surprise",
// "help"): "<AppPath>/<name>[<language>].bmp".
std::string BitmapPath(const std::string& name);

// "<AppPath>/help/ksd_gui[<language>].html".
std::string HelpContentsPath();

// Starts the browser on the help contents: 0, or a system error number
// (2 the page is missing, 1155 no browser or no xdg-open).
std::uint32_t OpenHelpContents();
