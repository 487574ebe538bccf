// A logging function for tests that hand one to an agent or to agent code
// (the LogFunction of initAgent): it keeps the lines in memory, since the
// program's log file is shared by every process of a test program.
#pragma once

#include <string>

namespace testsupport {

// printf-style; appends to captured_log().
void capture_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Everything capture_log was given since the last clear().
std::string& captured_log();

}  // namespace testsupport
