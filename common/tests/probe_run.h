// Running copies of the common library's probe program (common_probe).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace probe {

// Copies the probe program to `path` (creating its directory), executable.
void install(const std::string& path);

// Starts the program at `path` with `args`; `env` adds "NAME=value" entries.
std::unique_ptr<plat::Process> start(const std::string& path, const std::vector<std::string>& args,
                                     const std::vector<std::string>& env = {});

// Runs it to its end and returns its exit code.
int run(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env = {});

}  // namespace probe
