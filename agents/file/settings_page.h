// The agent's side of its settings page: the window module it loads, and
// the page it made there.
#pragma once

#include "file_page.h"
#include "window_module.h"

class SettingsPage {
public:
    SettingsPage() = default;
    SettingsPage(const SettingsPage&) = delete;
    SettingsPage& operator=(const SettingsPage&) = delete;

    // Creates the page as a child of `parent`. False (no page) when the
    // window module cannot be had.
    bool create(void* parent, const FilePageContext& context, void** page);
    void activate();
    // Stores the selection (when the page was shown) and destroys the page.
    void destroy();

private:
    WindowModule module_{kFilePageModule};
    void* page_ = nullptr;
    FilePageActivateFn activate_ = nullptr;
    FilePageDestroyFn destroy_ = nullptr;
};
