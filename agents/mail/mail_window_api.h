// What the mail agent asks of its window module (ksd_mapi_window.so), which
// holds its Qt windows: the read-only message window and the settings
// page. The agent loads the module only when a window is to be shown, so
// windowless processes never load Qt. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kMailWindowModule = "ksd_mapi_window";

// The labels of the message window.
struct MailViewTexts {
    std::string from, to, cc, date, subject, attachments, reply, forward, close;
};

struct MailView {
    std::string caption;
    std::string from, to, cc, date, subject;
    std::string body;
    bool html = false;
    std::vector<std::string> attachments;  // names, in the message's order
};

struct MailViewActions {
    std::function<void(std::size_t)> openAttachment;  // by position in MailView::attachments
    std::function<void()> reply;
    std::function<void()> forward;
};

// Shows the window and returns when the user has closed it. A process
// without a Qt application gets one for the time the window is open.
using ShowMessageFn = void (*)(const MailView& view, const MailViewTexts& texts, const MailViewActions& actions);
inline constexpr const char* kShowMessageExport = "ksdMailShowMessage";

// The settings page.
struct MailPageTexts {
    std::string profiles, passwordStores, publicFolders, addStore, chooseStore;
};

struct MailPageProfile {
    std::string name;  // UTF-8
    bool checked = false;
};

struct MailPageState {
    bool usable = true;  // false: every control is disabled
    bool passwordStores = false;
    bool publicFolders = false;
    std::vector<MailPageProfile> profiles;
};

// Asked when the user chose a store to add (a UTF-8 path); true when it
// was added (the page is then filled again by the agent).
using AddStoreFn = std::function<bool(const std::string& path)>;

// Creates the page as a child of `parent` (a QWidget) and hands back the
// page's QWidget.
using CreatePageFn = void* (*)(void* parent, const MailPageTexts& texts, const AddStoreFn& addStore);
using FillPageFn = void (*)(void* page, const MailPageState& state);
using ReadPageFn = void (*)(void* page, MailPageState* state);
using DestroyPageFn = void (*)(void* page);
inline constexpr const char* kCreatePageExport = "ksdMailCreatePage";
inline constexpr const char* kFillPageExport = "ksdMailFillPage";
inline constexpr const char* kReadPageExport = "ksdMailReadPage";
inline constexpr const char* kDestroyPageExport = "ksdMailDestroyPage";
