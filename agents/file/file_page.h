// The settings page's window module, ksd_file_page.so: loaded by the agent
// only when a host shows the page, so that windowless processes never load
// window code. The module draws the directory page (dialog 1141) and the
// File Types dialog (1135), reads what they show from the settings store
// and writes what the user chose there.
#pragma once

#include <string>

#include "agent_log.h"
#include "agent_strings.h"

// What the page works with; the agent's strings and log outlive the page.
struct FilePageContext {
    std::string agentKey;  // "...\Agents\File"
    std::string rootKey;   // the key of the agent's first root; "" when it has none
    std::string caption;   // of the page's message boxes: the agent's type name
    const AgentStrings* strings = nullptr;
    const AgentLog* log = nullptr;
};

// Exports of the module.
using FilePageCreateFn = void* (*)(void* parent, const FilePageContext* context);  // a QWidget child of `parent`
using FilePageActivateFn = void (*)(void* page);
using FilePageDestroyFn = void (*)(void* page);  // stores the selection when the page was shown, then destroys it
inline constexpr const char* kFilePageModule = "ksd_file_page";
