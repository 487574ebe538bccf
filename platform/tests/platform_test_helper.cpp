// The other process of the platform's multi-process tests.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: platform_test_helper MODE ...\n");
        return 2;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
