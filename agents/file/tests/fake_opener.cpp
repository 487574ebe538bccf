// Stands in for xdg-open in the tests: appends its one argument and a line
// end to $FAKE_OPENER_LOG and exits with $FAKE_OPENER_EXIT (default 0).
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    if (const char* log = std::getenv("FAKE_OPENER_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%s\n", argv[1]);
            std::fclose(file);
        }
    }
    const char* code = std::getenv("FAKE_OPENER_EXIT");
    return code ? std::atoi(code) : 0;
}
