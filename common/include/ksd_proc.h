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
