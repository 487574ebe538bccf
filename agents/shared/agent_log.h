// An agent's diagnostics: lines in the system's log convention, written
// through the logging function the host handed to initAgent.
#pragma once

#include "ksd_agent.h"

class AgentLog {
public:
    void attach(LogFunction log) { log_ = log; }
    void detach() { log_ = nullptr; }

    bool debug() const { return debug_; }
    void set_debug(bool on) { debug_ = on; }

    // One entry: "<time>, <source file>, line <n>,\t", the message, "\n".
    // Texts are Windows-1252, as everywhere in the log.
    void entry(const char* file, int line, const char* format, ...) const __attribute__((format(printf, 4, 5)));

private:
    LogFunction log_ = nullptr;
    bool debug_ = false;
};

// An entry written only while diagnostics are on.
#define AGENT_DEBUG(log, ...)                                        \
    do {                                                             \
        if ((log).debug()) (log).entry(__FILE__, __LINE__, __VA_ARGS__); \
    } while (0)
