// ksd_reg: shows, exports, imports, sets and deletes settings from the
// command line (see settings_tool.h).
#include <iostream>
#include <string>
#include <vector>

#include "settings_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return settings_tool::run(args, std::cin, std::cout, std::cerr);
}
