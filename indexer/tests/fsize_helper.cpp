// Runs a program that may write files of at most a given size, as a full
// disk would stop it: a write beyond the limit fails (EFBIG) instead of
// ending the process.
//   index_fsize_helper <bytes> <program> [arguments...]
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const rlim_t bytes = std::strtoull(argv[1], nullptr, 10);
    const struct rlimit limit = {bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    signal(SIGXFSZ, SIG_IGN);
    execv(argv[2], argv + 2);
    return 127;
}
