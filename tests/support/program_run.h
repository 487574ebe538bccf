// Running a program of the installation to its end, as a shell would, with
// what it printed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramOutcome {
    int code = -1;  // exit code; 128 + the signal for a program ended by one
    std::string out;
    std::string err;
};

// Runs `program` with `args` (args[0] is its argv[0]) and waits for its end.
// `environment` entries ("NAME=value") replace inherited variables of the
// same name. Standard output and error go through files in `scratch`;
// standard input reads `input` when it is given.
ProgramOutcome run_program(const std::string& program, std::vector<std::string> args, const std::string& scratch,
                           const std::vector<std::string>& environment = {},
                           const std::optional<std::string>& input = std::nullopt);

}  // namespace testsupport
