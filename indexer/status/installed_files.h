// The indexer's files in the installation directory ("AppPath" as the common
// library resolved it for the help path, "<AppPath>/ksd_tamber[<language>].hlp"):
// the run's animation and the help. The help is HTML: the help file's
// contents page is "help/ksd_tamber[<language>].html", the pop-up topic n is
// "help/ksd_tamber[<language>]-<n>.html". Pages open in the user's browser
// through xdg-open.
#pragma once

#include <cstdint>
#include <string>

// The animation played while a run goes on (an animated GIF).
inline constexpr const char* TAMBER_ANIMATION = "tamber.gif";

// A file of the installation directory (file-system path, UTF-8).
std::string AppPathFile(const std::string& name);

// The help file's contents (the Help command).
inline constexpr std::uint32_t HELP_CONTENTS = 0;

// Pop-up topics of the status window and the configuration pages.
enum : std::uint32_t {
    HELP_EXISTING_INDEX = 1501,
    HELP_NEW_INDEX = 1502,
    HELP_HIDE = 1503,
    HELP_EXIT = 1504,
    HELP_INDEX_NOW = 1505,
    HELP_CONFIGURE = 1506,
    HELP_SCHEDULE_NEVER = 1513,  // 1513-1518: the six schedule kinds
    HELP_SOURCES = 1519,
    HELP_SHOW_DIALOG = 1520,
    HELP_PLAY_SOUND = 1521,
};

// The page of a topic (file-system path, UTF-8).
std::string HelpPagePath(std::uint32_t topic);

// Starts the browser on the page: 0, or a system error number (2 the page
// is missing, 1155 no browser or no xdg-open).
std::uint32_t OpenHelpPage(std::uint32_t topic);
