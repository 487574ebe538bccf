#include "command_line.h"

StartSwitch ParseStartSwitch(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
    if (line == "-startup") return StartSwitch::startup;
    if (line == "-setup") return StartSwitch::setup;
    if (line == "-safull") return StartSwitch::safull;
    if (line == "-sainc") return StartSwitch::sainc;
    return StartSwitch::none;
}
