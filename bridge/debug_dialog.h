// The interface between the bridge and its Debug Logging dialog, a Qt module
// (ksd_brlink_dialog) that the bridge loads only when the dialog is shown.
#pragma once

#include <cstdint>

struct BRLINK_DEBUG_AGENT {
    const char* name;  // the agent's display name (Windows-1252)
    int checked;       // its diagnostics flag
};

struct BRLINK_DEBUG_FLAGS {
    int brlink;  // the bridge's own flag
    int idx;     // the engine's flag
    BRLINK_DEBUG_AGENT* agents;
    std::uint32_t agentCount;
};

// Shows the modal dialog with `title` (Windows-1252). 1 when it was closed
// with OK and `flags` holds the new choices; 0 when cancelled.
using BrlinkShowDebugDialogFn = int (*)(BRLINK_DEBUG_FLAGS* flags, const char* title);
inline constexpr const char* BRLINK_DIALOG_MODULE = "ksd_brlink_dialog";
inline constexpr const char* BRLINK_DIALOG_EXPORT = "brlinkShowDebugDialog";
