// The tray's texts (Windows-1252). An installation language other than "EN"
// loads the resource library "<AppPath>/ksddll<language>", read from the
// settings store directly (the tray uses no other part of the system); its
// GetLangString replaces the texts it answers. Without it the built-in texts
// serve.
#pragma once

#include <memory>
#include <string>

namespace plat {
class Library;
}

enum TrayStringId : unsigned {
    IDS_TIP_LIMIT = 1016,       // a note for translators: tooltips hold 63 characters
    IDS_TIP_IDLE = 1020,        // the dispatcher's name
    IDS_TIP_ONE = 1021,         // ... " - 1 Connection"
    IDS_TIP_MANY = 1022,        // ... " - %d Connections"
    IDS_WINDOW_TITLE = 1030,
    IDS_WINDOW_TEXT = 1031,
    IDS_HIDE = 1032,
    IDS_EXIT = 1033,
    IDS_ABOUT = 1034,
    IDS_CONFIRM_TITLE = 1035,
    IDS_CONFIRM_QUESTION = 1036,
    IDS_CONFIRM_NOTE = 1037,
    IDS_YES = 1038,
    IDS_NO = 1039,
    IDS_ABOUT_TITLE = 1040,
    IDS_BUILD_VERSION = 1041,
    IDS_BUILD_ID = 1042,
    IDS_BUILD_DATE = 1043,
    IDS_OK = 1044,
};

class TrayTexts {
public:
    // Reads "Language" (and "AppPath") and loads the resource library.
    TrayTexts();
    ~TrayTexts();
    TrayTexts(const TrayTexts&) = delete;
    TrayTexts& operator=(const TrayTexts&) = delete;

    std::string get(TrayStringId id) const;

private:
    using GetLangStringFn = const char* (*)(unsigned);
    std::unique_ptr<plat::Library> library_;
    GetLangStringFn translated_ = nullptr;
};

// The tooltip for `connections` open connections: 1020 for none, 1021 for
// one, otherwise 1022 with "%d" replaced by the number (also when it is
// negative, after a close without an open), cut to 63 characters.
std::string TooltipText(const TrayTexts& texts, long connections);
