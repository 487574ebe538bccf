// Test helper: makes the closed build index the searchable one, as the
// indexer does at the end of a run. Creates the file named by its argument
// just before, so that the test knows the swap is under way.
#include <cstdio>

#include "ksd_idx.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* ready = std::fopen(argv[1], "w");
    if (!ready) return 2;
    std::fclose(ready);
    return IdxUpdate() == 1 ? 0 : 1;
}
