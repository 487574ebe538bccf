#include "log_capture.h"

#include <cstdarg>
#include <cstdio>

namespace testsupport {

std::string& captured_log() {
    static std::string text;
    return text;
}

void capture_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char line[4096];
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    captured_log() += line;
}

}  // namespace testsupport
