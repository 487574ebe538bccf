#include "command_line.h"

StartSwitch ParseStartSwitch(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
    if (line == "-startup") return StartSwitch::startup;
    if (line == "-setup") return StartSwitch::setup;
    if (line == "-safull") return StartSwitch::safull;
    if (line == "-sainc") return StartSwitch::sainc;
    return line.empty() ? StartSwitch::none : StartSwitch::unknown;
}

const char* const kTamberUsage =
    "usage: ksd_tamber [-startup | -setup | -safull | -sainc]\n"
    "  (none)    show the status window and stay running with the tray icon\n"
    "  -startup  stay running, the window hidden (as when started with the desktop session)\n"
    "  -setup    as -startup, and index at once\n"
    "  -safull   index at once and end when the index is built (no display needed)\n"
    "  -sainc    the same as -safull\n"
    "exit status of -safull/-sainc: 0 the new index is searchable, 1 it could not be built (why is on\n"
    "standard error), 2 no word-breaking set or a wrong command line, 3 another indexer of this data home runs\n";
