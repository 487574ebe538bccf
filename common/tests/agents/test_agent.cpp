// A plug-in for the loader's tests. Its initAgent and deinitAgent answer what
// TEST_AGENT_INIT_RESULT and TEST_AGENT_DEINIT_RESULT say (default 0), and it
// appends "init <agent key> <language>" and "deinit" lines to the file named
// by TEST_AGENT_TRACE. Its table holds only getDebug, setDebug and
// deinitAgent, or, with TEST_AGENT_EMPTY_TABLE set, nothing at all: other
// programs' tests use it as an agent that leaves entries empty.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ksd_agent.h"

namespace {

int result_of(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? std::atoi(value) : 0;
}

void trace(const std::string& line) {
    const char* path = std::getenv("TEST_AGENT_TRACE");
    if (!path) return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

int debugFlag = 0;
int getDebug() { return debugFlag; }
void setDebug(int on) { debugFlag = on; }
int deinitAgent() {
    trace("deinit");
    return result_of("TEST_AGENT_DEINIT_RESULT");
}

AGENT_VECTORS vectors = [] {
    AGENT_VECTORS table{};
    table.getDebug = getDebug;
    table.setDebug = setDebug;
    table.deinitAgent = deinitAgent;
    return table;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t initAgent(const char* agentKey, LogFunction,
                                                                          const char* language,
                                                                          AGENT_VECTORS** outVectors,
                                                                          const char** outTypeName) {
    trace(std::string("init ") + agentKey + " " + language);
    static AGENT_VECTORS empty{};
    *outVectors = std::getenv("TEST_AGENT_EMPTY_TABLE") ? &empty : &vectors;
    *outTypeName = "Test Agent";
    return static_cast<std::uint32_t>(result_of("TEST_AGENT_INIT_RESULT"));
}
