// The indexer's entry in the desktop session's autostart folder
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart), so that it
// starts, hidden in the tray, with every session.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

// The entry's file.
std::string autostart_path();

// Writes the entry (this installation's ksd_tamber with "-startup", and the
// data home when $ORVANE_HOME names one) or deletes it. 0, or a system error
// number with a text for the user in *problem.
std::uint32_t set_autostart(bool on, std::string* problem);

}  // namespace installer
