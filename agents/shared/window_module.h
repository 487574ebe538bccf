// The window module of an agent's settings page, loaded the first time a
// host shows the page and kept for the rest of the process: window code must
// not be unloaded while the host's window objects may still refer to it.
// Windowless processes, which show no page, never load it.
#pragma once

#include "platform/library.h"

class WindowModule {
public:
    explicit WindowModule(const char* name) : name_(name) {}

    // An export of the module; null when the module or the export cannot be had.
    template <typename Function>
    Function function(const char* name) {
        if (!module_) module_ = plat::Library::load(name_).release();
        return module_ ? module_->function<Function>(name) : nullptr;
    }

private:
    const char* name_;
    plat::Library* module_ = nullptr;
};
