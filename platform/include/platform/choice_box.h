// A dialog that asks the user to choose one item of a list, shown only by
// processes with windows.
//
// Like message boxes, libraries never draw: a program with a display
// installs the Qt dialog with plat::install_window_message_boxes(); a
// windowless process (the conversion worker, ksd_query, the bridge's host)
// has no handler, and choice_box() tells the caller that nobody can be
// asked. Texts are Windows-1252.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

using ChoiceHandler = int (*)(std::string_view text, std::string_view caption, const std::vector<std::string>& items);

// Shows the dialog through the installed handler: the index of the chosen
// item (the dialog always ends with a choice), or -1 when this process
// shows no windows or `items` is empty.
int choice_box(std::string_view text, std::string_view caption, const std::vector<std::string>& items);

// Installs a handler for this process; returns the previous one. Null
// leaves the process without one.
ChoiceHandler set_choice_handler(ChoiceHandler handler);

}  // namespace plat
