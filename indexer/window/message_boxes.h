// The indexer's message boxes on the desktop.
#pragma once

#include <memory>

#include "platform/library.h"

// Draws every message box of this process (plat::message_box) with Qt, on
// the window thread whichever thread asks: the run thread's boxes wait
// there for the answer. Returns the loaded drawing module, which must stay
// loaded while the handler is installed; null (the platform's default
// handler stays) when the module cannot be had.
std::unique_ptr<plat::Library> InstallMessageBoxes();

// Restores the platform's default handler.
void RemoveMessageBoxes();
