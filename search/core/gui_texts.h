// The search window's texts; the resource library is "ksd_gui<language>".
// All texts are Windows-1252.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ksd_strings.h"

enum GuiStringId : unsigned {
    IDS_ABOUT_MENU = 101,          // "&About %s"
    IDS_COLON = 103,               // ":"
    IDS_ADVANCED = 104,            // tab
    IDS_TITLE = 105,               // column headings 105-109, 118, 123
    IDS_AUTHOR = 106,
    IDS_DATE = 107,
    IDS_TEXT = 108,
    IDS_LOCATION = 109,
    IDS_SPACE = 111,               // " "
    IDS_AND = 112,                 // "AND"
    IDS_OR = 115,                  // "OR"
    IDS_RANKING = 118,
    IDS_SIMPLE = 120,              // tab
    IDS_PRODUCT = 121,             // application and window title
    IDS_SUBJECT = 123,
    IDS_INTERMEDIATE = 124,        // tab
    IDS_ATTRIBUTE = 125,           // Properties dialog headings
    IDS_VALUE = 126,
    IDS_DATE_ATTRIBUTE = 127,      // "date" row of the Properties dialog
    IDS_BAD_START_DATE = 128,
    IDS_BAD_END_DATE = 129,
    IDS_ALL_WORDS = 131,           // "*"
    IDS_STATUS_RETRIEVED = 132,    // "Retrieved %d items from a total of %d."
    IDS_SEARCHING = 133,
    IDS_HITS_RETRIEVED = 134,      // "Retrieved %d items from a total of %d."
    IDS_INDEXER_TITLE = 137,       // the indexer's window title
    IDS_NO_ATTRIBUTES = 138,
    IDS_MY_COMPUTER = 139,
    IDS_INDEX_MODIFIED = 141,
    IDS_QUERY_SYNTAX = 142,
    IDS_NO_INDEX = 143,
    IDS_CONNECT_TIMEOUT = 144,
    IDS_CANNOT_CONNECT = 145,
    IDS_INVALID_AGENT = 150,
    IDS_LOCATION_ATTRIBUTE = 151,  // "location"
    IDS_ABOUT_TITLE = 152,         // "About %s"
    IDS_BUILD = 153,               // "Build %d"
    IDS_PLAIN = 156,               // "%s"
    IDS_CANCELLED = 157,           // "Search cancelled "
    IDS_CANNOT_OPEN = 420,
    IDS_NO_VIEWER = 421,
    IDS_DASH = 59144,              // "-"
    IDS_OPEN_PAREN = 59145,        // "("
    IDS_CLOSE_PAREN = 59146,       // ")"

    // Texts of the dialogs, menus and messages.
    IDS_ALL = 3000,
    IDS_NO_GATEWAY,
    IDS_NEED_VALUE,
    IDS_START_UNEXPECTED,
    IDS_FETCH_UNEXPECTED,
    IDS_GATEWAY_FETCH_UNEXPECTED,
    IDS_END_UNEXPECTED,
    IDS_GATEWAY_END_UNEXPECTED,
    IDS_GATEWAY_QUICKVIEW,
    IDS_GATEWAY_PROPERTIES,
    IDS_ERROR_NUMBER,
    IDS_STATUS_TITLE,
    IDS_SUBMIT,
    IDS_INDEX_SETUP,
    IDS_INTERNET_SETUP,
    IDS_SOURCE_LABEL,
    IDS_WORDS_LABEL,
    IDS_SIMPLE_TIP,
    IDS_AND_BUTTON,
    IDS_OR_BUTTON,
    IDS_KEYWORDS,
    IDS_ADD,
    IDS_DELETE,
    IDS_START_DATE,
    IDS_END_DATE,
    IDS_SAMPLE_DATE,
    IDS_SELECTION_LABEL,
    IDS_RANKING_LABEL,
    IDS_MENU_OPEN,
    IDS_MENU_QUICKVIEW,
    IDS_MENU_PROPERTIES,
    IDS_MENU_SORT_BY,
    IDS_MENU_SORT_TITLE,
    IDS_MENU_SORT_AUTHOR,
    IDS_MENU_SORT_RANK,
    IDS_MENU_SORT_DATE,
    IDS_MENU_SORT_LOCATION,
    IDS_MENU_SORT_TEXT,
    IDS_MENU_SORT_SUBJECT,
    IDS_MENU_LIST_PROPERTIES,
    IDS_LIST_PROPERTIES_TITLE,
    IDS_COLUMNS_PAGE,
    IDS_HEADING,
    IDS_MOVE_UP,
    IDS_MOVE_DOWN,
    IDS_SORT_PAGE,
    IDS_SORT_FIRST,
    IDS_SORT_SECOND,
    IDS_SORT_THIRD,
    IDS_ASCENDING,
    IDS_DESCENDING,
    IDS_PROPERTIES_TITLE,
    IDS_ABOUT_TEXT,
    IDS_CANCEL,
    IDS_NO_BROWSER,  // "%s": the help page
};

class GuiTexts {
public:
    // The built-in texts; those of the resource library of `language` when
    // it is neither empty nor "EN" and the library loads.
    explicit GuiTexts(std::string_view language);

    std::string get(GuiStringId id) const { return strings_.get(id); }

    // The text `id` with each "%" conversion (%d, %x, %s ...) replaced by
    // the next insert, in order, and "%%" by "%". Inserts are ready-made
    // texts, so a translated text whose conversions differ from the
    // built-in one cannot read arguments that are not there.
    std::string format(GuiStringId id, std::initializer_list<std::string_view> inserts) const;

private:
    ModuleStrings strings_;
};

// The system's text for an error number; "The operation failed with error
// <n>." when the system has none.
std::string SystemErrorText(const GuiTexts& texts, std::uint32_t code);

// A message box of the search window (caption: the product title).
void ShowMessage(const GuiTexts& texts, const std::string& text);

// `format` as GuiTexts::format does it, for a text at hand.
std::string FillText(std::string_view format, std::initializer_list<std::string_view> inserts);

// A number in hexadecimal as "%x" writes it.
std::string HexText(std::uint32_t value);
