// Numeric ids of the search window's dialogs, controls, menus and commands.
// Every widget carries its id as its objectName.
#pragma once

enum GuiId : int {
    IDOK_BUTTON = 1,
    IDCANCEL_BUTTON = 2,
    IDM_ABOUTBOX = 16,  // the About command (system command ids 16-31)

    IDD_MAIN = 102,
    IDM_ITEM = 132,            // menu of a row
    IDM_LIST = 133,            // menu of the list
    IDD_ATTRIBUTES = 146,      // an object's attributes
    IDD_SEARCH_STATUS = 148,
    IDD_COLUMNS_PAGE = 168,    // List Properties: columns
    IDD_SORT_PAGE = 247,       // List Properties: sort keys
    IDD_PAGE_ADVANCED = 248,
    IDD_PAGE_INTERMEDIATE = 249,
    IDD_PAGE_SIMPLE = 250,

    IDC_SUBMIT = 1000,
    IDC_SOURCE = 1001,         // the source chooser
    IDC_SOURCE_LABEL = 1002,
    IDC_TABS = 1003,
    IDC_HITS = 1004,           // the hit line
    IDC_RESULTS = 1005,        // the result list
    IDC_WORDS = 1006,          // word box with history (Simple, Intermediate)
    IDC_TIP = 1007,
    IDC_AND = 1008,
    IDC_OR = 1009,
    IDC_ATTRIBUTE = 1010,
    IDC_VALUE = 1011,
    IDC_ADD = 1012,
    IDC_CONDITIONS = 1013,
    IDC_DELETE = 1014,
    IDC_START_DATE = 1015,
    IDC_END_DATE = 1016,
    IDC_SAMPLE_DATE = 1017,
    IDC_SELECTION = 1018,      // Advanced: selection criteria
    IDC_RANKING = 1019,        // Advanced: ranking criteria
    IDC_STATUS_TEXT = 1020,
    IDC_HEADINGS = 1021,       // Columns page
    IDC_MOVE_UP = 1022,
    IDC_MOVE_DOWN = 1023,
    IDC_SORT_KEY1 = 1024,      // Sort page: 1024-1026
    IDC_ASCENDING1 = 1027,     // 1027-1029
    IDC_DESCENDING1 = 1030,    // 1030-1032
    IDC_INDEX_SETUP = 1033,
    IDC_INTERNET_SETUP = 1034,
    IDC_ATTRIBUTE_LIST = 1035,  // the Properties dialog's list
    IDC_APPLY = 1036,
    IDC_BITMAP_MAIN = 1040,    // 1040-1044: main, advanced, simple, surprise, help
    IDC_BITMAP_ADVANCED = 1041,
    IDC_BITMAP_SIMPLE = 1042,
    IDC_BITMAP_SURPRISE = 1043,
    IDC_BITMAP_HELP = 1044,
    IDC_ABOUT_BITMAP = 1045,
    IDC_PASSAGE = 1046,        // the Properties dialog's passage around the first hit

    ID_OPEN = 32771,
    ID_QUICKVIEW = 32772,
    ID_PROPERTIES = 32773,
    ID_SORT_RANK = 32776,
    ID_SORT_TITLE = 32777,
    ID_SORT_AUTHOR = 32778,
    ID_SORT_DATE = 32779,
    ID_SORT_LOCATION = 32780,
    ID_SORT_TEXT = 32781,
    ID_LIST_PROPERTIES = 32783,
    ID_SORT_SUBJECT = 32784,
};

// The objectName a widget of that id carries.
#define GUI_ID_NAME(id) QString::number(static_cast<int>(id))
