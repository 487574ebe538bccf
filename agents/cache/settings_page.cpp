#include "settings_page.h"

SettingsPage::~SettingsPage() { destroy(); }

bool SettingsPage::create(void* parent, const CachePageTexts& texts, const CachePageFields& fields, void** page) {
    destroy();
    const auto create = module_.function<CachePageCreateFn>("cachePageCreate");
    fill_ = module_.function<CachePageFillFn>("cachePageFill");
    read_ = module_.function<CachePageReadFn>("cachePageRead");
    destroy_ = module_.function<CachePageDestroyFn>("cachePageDestroy");
    if (!create || !fill_ || !read_ || !destroy_) return false;
    page_ = create(parent, &texts);
    if (!page_) return false;
    fill_(page_, &fields);
    *page = page_;
    return true;
}

void SettingsPage::fill(const CachePageFields& fields) {
    if (page_) fill_(page_, &fields);
}

bool SettingsPage::read(CachePageFields* fields) const { return page_ && read_(page_, fields); }

void SettingsPage::destroy() {
    if (page_) destroy_(page_);
    page_ = nullptr;
}
