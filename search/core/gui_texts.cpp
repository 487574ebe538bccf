/*
 * Supplies the search window's texts: a built-in English table looked up by id and handed to
 * ModuleStrings, plus helpers that fill "%" conversions with ready-made strings, turn system error
 * numbers into text and show a message box. Formatting never passes arguments to printf-style
 * code, so the conversion letters in a text only mark where the next insert goes.
 */
#include "gui_texts.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "ksd_cmn.h"
#include "platform/message_box.h"

namespace {

// One id and its built-in text; the text is a string literal that lives for the whole program.
struct BuiltinText {
    GuiStringId id;
    const char* text;
};

// Lookup is a linear scan that stops at the first matching id, so each id should appear once, and
// the order of entries does not matter. Several texts carry %s or %d for FillText, and two ids
// share the same retrieved-count text.
constexpr BuiltinText kTexts[] = {
    {IDS_ABOUT_MENU, "&About %s"},
    {IDS_COLON, ":"},
    {IDS_ADVANCED, "Advanced"},
    {IDS_TITLE, "Title"},
    {IDS_AUTHOR, "Author"},
    {IDS_DATE, "Date"},
    {IDS_TEXT, "Text"},
    {IDS_LOCATION, "Location"},
    {IDS_SPACE, " "},
    {IDS_AND, "AND"},
    {IDS_OR, "OR"},
    {IDS_RANKING, "Ranking"},
    {IDS_SIMPLE, "Simple"},
    {IDS_PRODUCT, "Orvane Personal 97"},
    {IDS_SUBJECT, "Subject"},
    {IDS_INTERMEDIATE, "Intermediate"},
    {IDS_ATTRIBUTE, "Attribute"},
    {IDS_VALUE, "Value"},
    {IDS_DATE_ATTRIBUTE, "date"},
    {IDS_BAD_START_DATE, "The start date is invalid"},
    {IDS_BAD_END_DATE, "The end date is invalid"},
    {IDS_ALL_WORDS, "*"},
    {IDS_STATUS_RETRIEVED, "Retrieved %d items from a total of %d."},
    {IDS_SEARCHING, "Searching"},
    {IDS_HITS_RETRIEVED, "Retrieved %d items from a total of %d."},
    {IDS_INDEXER_TITLE, "Orvane Personal 97 Indexer"},
    {IDS_NO_ATTRIBUTES,
     "Cannot get attributes for the selected item.  The status of \nthe document, or message, or the server it is "
     "on, has \nchanged since Orvane last retrieved and indexed it."},
    {IDS_MY_COMPUTER, "My Computer"},
    {IDS_INDEX_MODIFIED,
     "Orvane Search can not carry out the required task because\nthe index database has been modified.\n\nClick "
     "the Index Setup button to re-create an index of information\nsources."},
    {IDS_QUERY_SYNTAX,
     "There is an error in the query syntax. The query may be \ncombining the AND, OR, NEAR, NOT operatives "
     "incorrectly.\n\nRead the Search examples in Help, and retype the query\nusing the correct search syntax."},
    {IDS_NO_INDEX,
     "Orvane Search can not begin to look for documents because\nno index has been created.\n\nClick the Index "
     "Setup button to create an index of information\nsources."},
    {IDS_CONNECT_TIMEOUT,
     "Orvane Search failed to connect to the internet Orvane \nservice in the specified time.  The server "
     "connection may be \ndown, or the network may be overloaded.\n\nTry connecting to the service later."},
    {IDS_CANNOT_CONNECT,
     "Orvane Serch can not connect to the internet Orvane \nservice.  The server connection may be down, or the "
     "page \nselected may be unreachable.\n\nTry to connect to the server later, check your proxy server "
     "\nsettings, or wait until the connection is restored."},
    {IDS_INVALID_AGENT, "The agent type was invalid.\n  Re-index and  restart the GUI."},
    {IDS_LOCATION_ATTRIBUTE, "location"},
    {IDS_ABOUT_TITLE, "About %s"},
    {IDS_BUILD, "Build %d"},
    {IDS_PLAIN, "%s"},
    {IDS_CANCELLED, "Search cancelled "},
    {IDS_CANNOT_OPEN,
     "Orvane search can not open the selected file because the status of the file or the server it is on, has "
     "changed since Orvane last retrieved and indexed it.\n\nCheck the file has not been deleted or removed, and "
     "examine your network drive connections or restrictions."},
    {IDS_NO_VIEWER,
     "Quick Viewer is not installed.\n\nOrvane Search My Computer can not start the Quick Viewer.\n\nThe Quick "
     "Viewer is a Windows component. To install the\nQuick Viewer, see the Windows 95 Help on installing\nWindows "
     "components."},
    {IDS_DASH, "-"},
    {IDS_OPEN_PAREN, "("},
    {IDS_CLOSE_PAREN, ")"},

    {IDS_ALL, "All"},
    {IDS_NO_GATEWAY, "Internet gateway was not loaded"},
    {IDS_NO_BROWSER,
     "The help page could not be shown:\n%s\n\nShowing it needs a web browser and the xdg-open program (package "
     "xdg-utils)."},
    {IDS_NEED_VALUE, "you must enter a value"},
    {IDS_START_UNEXPECTED, "IdxStartSearch returned unexpected error of %x"},
    {IDS_FETCH_UNEXPECTED, "IdxGetSearchResults returned unexpected error of %x"},
    {IDS_GATEWAY_FETCH_UNEXPECTED, "getSearchResults returned unexpected error of %x"},
    {IDS_END_UNEXPECTED, "IdxEndSearch returned unexpected error of %x"},
    {IDS_GATEWAY_END_UNEXPECTED, "endSearch returned unexpected error of %x"},
    {IDS_GATEWAY_QUICKVIEW, "QuickView of Internet results not implemented yet"},
    {IDS_GATEWAY_PROPERTIES, "Properties of Internet results not implemented yet"},
    {IDS_ERROR_NUMBER, "The operation failed with error %d."},
    {IDS_STATUS_TITLE, "Search status"},
    {IDS_SUBMIT, "&Submit"},
    {IDS_INDEX_SETUP, "&Index Setup"},
    {IDS_INTERNET_SETUP, "Int&ernet Setup"},
    {IDS_SOURCE_LABEL, "Look &in:"},
    {IDS_WORDS_LABEL, "&Words:"},
    {IDS_SIMPLE_TIP,
     "Tip: +word must appear, -word must not, \"two words\" is a phrase, title:word looks in a field, "
     "comp* matches every word that begins with comp."},
    {IDS_AND_BUTTON, "A&nd"},
    {IDS_OR_BUTTON, "&Or"},
    {IDS_KEYWORDS, "Keywords:"},
    {IDS_ADD, "&Add"},
    {IDS_DELETE, "De&lete"},
    {IDS_START_DATE, "Start date:"},
    {IDS_END_DATE, "End date:"},
    {IDS_SAMPLE_DATE, "e.g. %s"},
    {IDS_SELECTION_LABEL, "Selection criteria:"},
    {IDS_RANKING_LABEL, "Ranking criteria:"},
    {IDS_MENU_OPEN, "&Open"},
    {IDS_MENU_QUICKVIEW, "&Quick View"},
    {IDS_MENU_PROPERTIES, "P&roperties"},
    {IDS_MENU_SORT_BY, "Sort by"},
    {IDS_MENU_SORT_TITLE, "&Title"},
    {IDS_MENU_SORT_AUTHOR, "&Author"},
    {IDS_MENU_SORT_RANK, "&Rank"},
    {IDS_MENU_SORT_DATE, "&Date"},
    {IDS_MENU_SORT_LOCATION, "&Location"},
    {IDS_MENU_SORT_TEXT, "Te&xt"},
    {IDS_MENU_SORT_SUBJECT, "&Subject"},
    {IDS_MENU_LIST_PROPERTIES, "Properties"},
    {IDS_LIST_PROPERTIES_TITLE, "List Properties"},
    {IDS_COLUMNS_PAGE, "Columns"},
    {IDS_HEADING, "Heading"},
    {IDS_MOVE_UP, "Move &Up"},
    {IDS_MOVE_DOWN, "Move &Down"},
    {IDS_SORT_PAGE, "Sort"},
    {IDS_SORT_FIRST, "&Sort by"},
    {IDS_SORT_SECOND, "&Then  by"},
    {IDS_SORT_THIRD, "Then &by"},
    {IDS_ASCENDING, "Ascending"},
    {IDS_DESCENDING, "Descending"},
    {IDS_PROPERTIES_TITLE, "Properties"},
    {IDS_ABOUT_TEXT, "Desktop full-text search of your documents, mail and browser cache."},
    {IDS_CANCEL, "Cancel"},
};

// Returns the empty string for an id missing from the table, so a caller never receives null.
const char* builtin(unsigned id) {
    for (const BuiltinText& entry : kTexts)
        if (entry.id == id) return entry.text;
    return "";
}

}  // namespace

// The language string is passed to ModuleStrings::load as given, with no check for empty or "EN"
// here.
GuiTexts::GuiTexts(std::string_view language) : strings_("ksd_gui", builtin) { strings_.load(language); }

std::string GuiTexts::format(GuiStringId id, std::initializer_list<std::string_view> inserts) const {
    return FillText(get(id), inserts);
}

// GetSystemErrorString fills text for the number, cast to int. When it leaves text empty, code 5
// for example gives "The operation failed with error 5." from IDS_ERROR_NUMBER.
std::string SystemErrorText(const GuiTexts& texts, std::uint32_t code) {
    std::string text;
    GetSystemErrorString(static_cast<int>(code), &text);
    return text.empty() ? texts.format(IDS_ERROR_NUMBER, {std::to_string(code)}) : text;
}

void ShowMessage(const GuiTexts& texts, const std::string& text) {
    // The box has an OK button and an exclamation icon, and its caption is IDS_PRODUCT in the
    // loaded language.
    plat::message_box(text, texts.get(IDS_PRODUCT), plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// Copies format character by character. A "%" that is the last character is copied as is, and "%%"
// gives one "%". For example, "Retrieved %d items from a total of %d." with {"5", "20"} gives
// "Retrieved 5 items from a total of 20."; with only {"5"} the second conversion is dropped and
// nothing stands in its place.
std::string FillText(std::string_view format, std::initializer_list<std::string_view> inserts) {
    std::string out;
    auto next = inserts.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        ++i;
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        // Flags, width and length modifiers up to the conversion letter.
        while (i + 1 < format.size() && !std::isalpha(static_cast<unsigned char>(format[i]))) ++i;
        while (i + 1 < format.size() && (format[i] == 'l' || format[i] == 'h')) ++i;
        // Reached with i on the conversion letter, which the for loop then steps past. For "%-5ld"
        // the first loop skips "-5" and stops at the letter l, and the second loop steps over l to
        // d. Surplus inserts are ignored.
        if (next != inserts.end()) out += *next++;
    }
    return out;
}

// A 32-bit value needs at most 8 hex digits plus the terminator, inside the 16-byte buffer; 255
// gives "ff", in lowercase and with no 0x prefix.
std::string HexText(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}
