#include "settings_page.h"

bool SettingsPage::create(void* parent, const FilePageContext& context, void** page) {
    // An earlier page is destroyed first, so one object holds at most one page.
    destroy();
    const auto create = module_.function<FilePageCreateFn>("filePageCreate");
    activate_ = module_.function<FilePageActivateFn>("filePageActivate");
    destroy_ = module_.function<FilePageDestroyFn>("filePageDestroy");
    // All three entry points must resolve by name from the module; otherwise no page is created
    // and `*page` is left untouched.
    if (!create || !activate_ || !destroy_) return false;
    page_ = create(parent, &context);
    *page = page_;
    return page_ != nullptr;
}

void SettingsPage::activate() {
    if (page_) activate_(page_);
}

void SettingsPage::destroy() {
    if (page_) destroy_(page_);
    page_ = nullptr;
}
