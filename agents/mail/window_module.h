// The agent's window module, loaded the first time a window is to be shown
// and kept for the rest of the process: it brings Qt, which must not be
// unloaded while the process still refers to it (at exit, for one).
#pragma once

#include "platform/library.h"

// Null when the module cannot be loaded.
const plat::Library* window_module();
