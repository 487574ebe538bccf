#include "fuzz_inputs.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int ConvertToText(const char* source, int output);

namespace converterfuzz {

namespace {

constexpr off_t kMaxOutput = 64 << 20;

int memory_file(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) std::abort();
    return fd;
}

}  // namespace

void convert_one(const std::uint8_t* data, std::size_t size) {
    const int source = memory_file("source");
    const int output = memory_file("text");
    if (write(source, data, size) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(source);
    ConvertToText(path.c_str(), output);
    struct stat st {};
    if (fstat(output, &st) != 0 || st.st_size > kMaxOutput) {
        std::fputs("converter wrote beyond its limit\n", stderr);
        std::abort();
    }
    close(source);
    close(output);
}

}  // namespace converterfuzz
