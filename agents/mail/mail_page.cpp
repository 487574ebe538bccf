/*
 * Drives the mail agent's settings page, whose window lives in a separately loaded module and is
 * reached only through four resolved function pointers. `create` starts the mail state, resolves
 * those pointers, and builds the window with localized texts and a callback for adding a store by
 * hand. `fill` pushes the settings into the window and records the listed profile names. `store`
 * reads the ticks back and writes them by those names, so it relies on an earlier `fill`.
 */
#include "mail_page.h"

#include "platform/codepage.h"
#include "platform/message_box.h"
#include "window_module.h"

namespace {

constexpr const char* kPasswordStores = "IPPS";
constexpr const char* kPublicFolders = "Public";

}  // namespace

std::unique_ptr<MailPage> MailPage::create(MailState& state, void* parent) {
    std::unique_ptr<MailPage> page(new MailPage(state));
    // The state is started before any failure point, so the destructor's `release` balances it
    // even when `create` returns null and the half-built page is destroyed.
    state.start();
    const plat::Library* module = window_module();
    const auto create = module ? module->function<CreatePageFn>(kCreatePageExport) : nullptr;
    page->fill_ = module ? module->function<FillPageFn>(kFillPageExport) : nullptr;
    page->read_ = module ? module->function<ReadPageFn>(kReadPageExport) : nullptr;
    page->destroy_ = module ? module->function<DestroyPageFn>(kDestroyPageExport) : nullptr;
    // All four exports are needed; without any one of them no page is made.
    if (!create || !page->fill_ || !page->read_ || !page->destroy_) return nullptr;  // releases the state

    // Strings are stored in Windows-1252, and the window module is given UTF-8.
    auto text = [&](unsigned id) { return plat::cp1252_to_utf8(state.strings().get(id)); };
    const MailPageTexts texts{text(STR_PAGE_PROFILES), text(STR_PAGE_PASSWORD_STORES), text(STR_PAGE_PUBLIC_FOLDERS),
                              text(STR_PAGE_ADD_STORE), text(STR_PAGE_CHOOSE_STORE)};
    // The raw pointer stays valid for the callback because the destructor destroys the window
    // before the page goes away.
    MailPage* self = page.get();
    page->page_ = create(parent, texts, [self](const std::string& path) {
        std::string name;
        if (!self->state_.settings().add_named_profile(path, &name)) {
            std::string message = self->state_.strings().get(STR_PAGE_STORE_REFUSED);
            const std::size_t at = message.find("%s");
            // Only the first "%s" is replaced, with the path turned into Windows-1252.
            if (at != std::string::npos) message.replace(at, 2, plat::utf8_to_cp1252(path));
            plat::message_box(message, self->state_.strings().get(STR_CONFIGURE), plat::MB_OK);
            return false;
        }
        // Keep what the user ticked so far, then list the new store too.
        self->store();
        // `fill` rebuilds the list from the settings, so calling `store` first keeps ticks the
        // user has not yet saved.
        self->fill();
        return true;
    });
    if (!page->page_) return nullptr;
    return page;
}

MailPage::~MailPage() {
    // `destroy_` is non-null whenever `page_` is set, because `create` refuses to make a window
    // without it.
    if (page_) destroy_(page_);
    state_.release();
}

void MailPage::fill() {
    MailPageState shown;
    shown.usable = state_.usable();
    // When the service is unusable, a message is shown and the page gets an empty list with both
    // switches off.
    if (!shown.usable)
        plat::message_box(state_.strings().get(STR_NO_SERVICE), state_.strings().get(STR_CONFIGURE), plat::MB_OK);
    const MailSettings& settings = state_.settings();
    profiles_.clear();
    if (shown.usable) {
        // A switch is shown ticked only when its flag is exactly 1.
        shown.passwordStores = settings.flag(kPasswordStores) == 1;
        shown.publicFolders = settings.flag(kPublicFolders) == 1;
        for (const MailProfile& profile : find_profiles(settings.named_profiles())) {
            profiles_.push_back(profile.name);
            // `profiles_` keeps the Windows-1252 names and the window rows get UTF-8, each tick
            // read from that profile's "State".
            shown.profiles.push_back({plat::cp1252_to_utf8(profile.name), settings.profile_state(profile.name) == 1});
        }
    }
    fill_(page_, shown);
}

void MailPage::store() {
    // Does nothing when unusable, matching `fill`, which then listed nothing.
    if (!state_.usable()) return;
    MailPageState shown;
    read_(page_, &shown);
    const MailSettings& settings = state_.settings();
    // The list may show the profiles in another order: they are matched by name.
    for (const std::string& profile : profiles_) {
        const std::string name = plat::cp1252_to_utf8(profile);
        for (const MailPageProfile& row : shown.profiles)
            if (row.name == name) settings.set_profile_state(profile, row.checked ? 1 : 0);
    }
    // Both switches are written on every call.
    settings.set_flag(kPasswordStores, shown.passwordStores);
    settings.set_flag(kPublicFolders, shown.publicFolders);
}
