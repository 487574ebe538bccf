// Finding a running program by name, so that stray workers can be ended.
#pragma once

#include <memory>
#include <string>

#include "platform/process.h"

void GetProcHandleFromNameInit();

// The first running process whose program file name, without its
// extension, equals `name` regardless of case; null when none.
std::unique_ptr<plat::Process> GetProcHandleFromName(const std::string& name);

void GetProcHandleFromNameDeinit();

// Whether a program file (a full path) has the program name `name`: its
// file name without the extension, regardless of case. The rule of
// GetProcHandleFromName, for callers that look at every match.
bool ProgramHasName(const std::string& programPath, const std::string& name);
