// ksd_setup [directory]: writes the default settings of this installation,
// with `directory` (default: the home directory) as the first directory the
// file agent indexes. Settings the user already has are kept.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "install_defaults.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: ksd_setup [directory]\n");
        return 2;
    }
    const char* home = std::getenv("HOME");
    const std::string root = argc == 2 ? argv[1] : (home ? home : "/");
    std::string problem;
    if (installer::install_defaults(root, &problem) != 0) {
        std::fprintf(stderr, "ksd_setup: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
