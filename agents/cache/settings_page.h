// The agent's side of its settings page: the window module it loads, the
// page's current values, and what the page accepts and stores.
#pragma once

#include <cstdint>
#include <string>

#include "cache_page.h"
#include "window_module.h"

class SettingsPage {
public:
    SettingsPage() = default;
    ~SettingsPage();
    SettingsPage(const SettingsPage&) = delete;
    SettingsPage& operator=(const SettingsPage&) = delete;

    // Creates the page as a child of `parent` with `texts` and shows
    // `fields`. False (no page) when the window module cannot be had.
    bool create(void* parent, const CachePageTexts& texts, const CachePageFields& fields, void** page);
    void fill(const CachePageFields& fields);
    // The fields shown; false when there is no page (none was made, or its
    // host destroyed it).
    bool read(CachePageFields* fields) const;
    void destroy();

private:
    WindowModule module_{kCachePageModule};
    void* page_ = nullptr;
    CachePageFillFn fill_ = nullptr;
    CachePageReadFn read_ = nullptr;
    CachePageDestroyFn destroy_ = nullptr;
};
