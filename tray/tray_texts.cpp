/*
 * Supplies the tray's texts by id, either from a translation library or from built-in Windows-1252
 * strings, and builds the connection tooltip from them. The constructor reads two values under the
 * product's root key: "Language" decides whether a library is loaded, and "AppPath" says where it
 * is. get asks the library's function first and falls back to Builtin. TooltipText picks one of
 * three ids from the connection count, fills in the number and cuts the result to the tooltip
 * limit.
 */
#include "tray_texts.h"

#include "platform/library.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace {

// The product's root key; the tray reads it without the common library.
constexpr const char* kRootKey = "SOFTWARE\\KestrelSystems\\Orvane Search\\My Computer\\97 - 2.5";
// Windows-1252 uses one byte per character, so cutting the string to 63 bytes leaves 63
// characters.
constexpr std::size_t kTipLength = 63;

// The English texts used whenever no translation answers; an id with no case here gives an empty
// string.
const char* Builtin(unsigned id) {
    switch (id) {
        case IDS_TIP_LIMIT: return "The tooltip texts 1020 to 1022 may hold at most 63 characters.";
        case IDS_TIP_IDLE: return "Orvane Personal 97 Query Dispatcher";
        case IDS_TIP_ONE: return "Orvane Personal 97 Query Dispatcher - 1 Connection";
        case IDS_TIP_MANY: return "Orvane Personal 97 Query Dispatcher - %d Connections";
        case IDS_WINDOW_TITLE: return "Orvane Personal 97 Query Dispatcher";
        case IDS_WINDOW_TEXT:
            return "This program answers the searches you make in your web browser.\n\n"
                   "Keep it running for your personal searches.";
        case IDS_HIDE: return "Hide";
        case IDS_EXIT: return "Exit";
        case IDS_ABOUT: return "About ...";
        case IDS_CONFIRM_TITLE: return "Orvane Personal 97 Query Dispatcher";
        case IDS_CONFIRM_QUESTION: return "Are you sure you want to exit?";
        case IDS_CONFIRM_NOTE: return "Exiting now will disable personal searches.";
        case IDS_YES: return "Yes";
        case IDS_NO: return "No";
        case IDS_ABOUT_TITLE: return "About Orvane Personal 97 Query Dispatcher";
        case IDS_BUILD_VERSION: return "Build Version";
        case IDS_BUILD_ID: return "Build Id";
        case IDS_BUILD_DATE: return "Build Date";
        case IDS_OK: return "OK";
    }
    return "";
}

// A text value of the root key; "" when it cannot be read. The key is
// created when missing, as the tray has always opened it.
std::string RootValue(const char* name) {
    // The key is created when it is missing, so a value that is absent and a key that cannot be
    // opened both come back as "".
    plat::HKEY key = nullptr;
    if (plat::reg_create_key(plat::HKEY_LOCAL_MACHINE, kRootKey, &key) != plat::ERROR_SUCCESS) return {};
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::string value;
    // The first query passes no buffer and only asks for the size; a value that is not a plain
    // string (REG_SZ) is ignored and gives "".
    if (plat::reg_query_value(key, name, &type, nullptr, &size) == plat::ERROR_SUCCESS && type == plat::REG_SZ) {
        value.resize(size);
        if (plat::reg_query_value(key, name, &type, reinterpret_cast<unsigned char*>(value.data()), &size) !=
            plat::ERROR_SUCCESS)
            value.clear();
        // Cuts at the first NUL, so a terminator or padding inside the reported size does not
        // become part of the text.
        value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
    }
    plat::reg_close_key(key);
    return value;
}

}  // namespace

TrayTexts::TrayTexts() {
    const std::string language = RootValue("Language");
    // For no language or "EN", library_ and translated_ stay empty and get serves only the
    // built-in texts.
    if (language.empty() || language == "EN") return;
    library_ = plat::Library::load(RootValue("AppPath") + "/ksddll" + language + ".so");
    // If the library does not load, translated_ stays null and every lookup falls back to Builtin.
    if (library_) translated_ = library_->function<GetLangStringFn>("GetLangString");
}

TrayTexts::~TrayTexts() = default;

std::string TrayTexts::get(TrayStringId id) const {
    if (translated_) {
        // When the library answers null for an id, the built-in text is used instead.
        if (const char* text = translated_(id)) return text;
    }
    return Builtin(id);
}

std::string TooltipText(const TrayTexts& texts, long connections) {
    // Zero picks the idle text, exactly one picks the singular text, and any other count, two and
    // up or below zero, picks the plural text. For example, 3 turns " - %d Connections" into " - 3
    // Connections".
    std::string tip = texts.get(connections == 0 ? IDS_TIP_IDLE : connections == 1 ? IDS_TIP_ONE : IDS_TIP_MANY);
    // Only "%d" is filled: a translated text cannot make a format read
    // arguments that are not there.
    if (const std::size_t at = tip.find("%d"); at != std::string::npos)
        tip.replace(at, 2, std::to_string(connections));
    // The cut is made after the number is filled in, so a long translation may lose the end of its
    // count.
    if (tip.size() > kTipLength) tip.resize(kTipLength);
    return tip;
}
