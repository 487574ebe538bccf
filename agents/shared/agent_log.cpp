#include "agent_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

void AgentLog::entry(const char* file, int line, const char* format, ...) const {
    if (!log_) return;
    const char* slash = std::strrchr(file, '/');
    const char* module = slash ? slash + 1 : file;

    char stamp[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%d-%b-%Y %H:%M.%S", &local);

    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> message(size > 0 ? static_cast<std::size_t>(size) + 1 : 1, '\0');
    if (size > 0) std::vsnprintf(message.data(), message.size(), format, args);
    va_end(args);

    log_("%s, %s, line %d,\t", stamp, module, line);
    log_("%s", message.data());
    log_("\n");
}
