// The numbers of the indexer's windows, controls, commands and menus. Every
// control carries its number as its object name, so that it can be found.
#pragma once

#include <QObject>
#include <QString>

inline void SetControlId(QObject* control, int id) { control->setObjectName(QString::number(id)); }

enum TamberControlId : int {
    // Buttons of every dialog.
    IDC_OK = 1,
    IDC_CANCEL = 2,

    // Status window.
    IDC_CONFIGURE = 1004,
    IDC_HIDE = 1008,
    IDC_INDEX_NOW = 1012,
    IDC_EXIT = 1087,
    IDC_SEPARATOR = 1078,        // the collapsed window ends at its top
    IDC_EXISTING_GROUP = 1088,   // "Existing Index"
    IDC_BUILT_LABEL = 1096,
    IDC_BUILT = 1045,            // finish of the run that built the searchable index
    IDC_DURATION_LABEL = 1095,
    IDC_DURATION = 1046,
    IDC_WORDS_LABEL = 1094,
    IDC_WORDS = 1048,
    IDC_ITEMS_LABEL = 1093,
    IDC_ITEMS = 1021,
    IDC_SCHEDULED_LABEL = 1090,  // "Scheduled Index"
    IDC_SCHEDULED = 1047,
    IDC_NEW_GROUP = 1089,        // "New Index"
    IDC_NEW_START_LABEL = 1051,
    IDC_NEW_START = 1052,
    IDC_NEW_WORDS_LABEL = 1099,
    IDC_NEW_WORDS = 1024,
    IDC_NEW_ITEMS_LABEL = 1098,
    IDC_NEW_ITEMS = 1043,
    IDC_CURRENT_ITEM = 1057,
    IDC_ANIMATION = 102,

    // Stop dialog "Note on stopping index progress".
    IDC_STOP_DISCARD = 1100,
    IDC_STOP_USE = 1101,
    IDC_STOP_CONTINUE = 1102,

    // Completion window "Index Completed".
    IDC_DONE_START = 1110,
    IDC_DONE_FINISH = 1111,
    IDC_DONE_DURATION = 1112,
    IDC_DONE_WORDS = 1113,
    IDC_DONE_ITEMS = 1114,

    // About box (dialog 100).
    IDD_ABOUT = 100,
    IDC_ABOUT_NAME = 1051,
    IDC_ABOUT_VERSION = 1092,
    IDC_ABOUT_BUILD = 1033,
    IDC_ABOUT_DATE = 1034,

    // Configuration dialog (138) and its pages.
    IDD_CONFIG = 138,
    IDC_TABS = 1053,
    IDD_SCHEDULE_PAGE = 137,
    IDC_NEVER = 1078,
    IDC_AT_STARTUP = 1054,
    IDC_HOURLY = 1055,
    IDC_DAILY = 1056,
    IDC_WEEKLY = 1057,
    IDC_MONTHLY = 1058,
    IDC_STARTUP_LABEL = 1079,
    IDC_STARTUP_MINUTES = 1040,
    IDC_STARTUP_SPIN = 1080,
    IDC_STARTUP_AFTER = 1081,
    IDC_HOURLY_LABEL = 1074,
    IDC_HOURLY_MINUTES = 1035,
    IDC_HOURLY_SPIN = 1059,
    IDC_HOURLY_AFTER = 1060,
    IDC_DAILY_LABEL = 1075,
    IDC_DAILY_TIME = 1037,
    IDC_DAILY_ON = 1065,
    IDC_SUNDAY = 1061,
    IDC_MONDAY = 1062,
    IDC_TUESDAY = 1063,
    IDC_WEDNESDAY = 1064,
    IDC_THURSDAY = 1069,
    IDC_FRIDAY = 1070,
    IDC_SATURDAY = 1071,
    IDC_WEEKLY_LABEL = 1076,
    IDC_WEEKLY_TIME = 1038,
    IDC_WEEKLY_EVERY = 1066,
    IDC_WEEKDAY = 1067,
    IDC_MONTHLY_LABEL = 1077,
    IDC_MONTHLY_TIME = 1039,
    IDC_MONTHLY_ON = 1068,
    IDC_MONTH_DAY = 1036,
    IDC_MONTH_DAY_SPIN = 1072,
    IDC_MONTH_DAY_LABEL = 1073,
    IDD_GENERAL_PAGE = 139,
    IDC_SOURCES = 1080,
    IDC_SHOW_DIALOG = 1081,
    IDC_PLAY_SOUND = 1082,

    // Debug Logging dialog (142).
    IDD_DEBUG = 142,
    IDC_SELECT_ALL = 3,
    IDC_CLEAR_ALL = 4,
    IDC_DEBUG_INDEX = 1083,
    IDC_DEBUG_GUI = 1084,
    IDC_DEBUG_IDX = 1085,
    IDC_DEBUG_AGENTS = 1086,
};

// Commands of the status window's buttons and the tray menus.
enum TamberCommand : int {
    ID_OPEN = 32771,
    ID_HIDE = 32773,
    ID_EXIT = 32774,
    ID_INDEX_NOW = 32775,
    ID_CONFIGURE = 32776,
    ID_STOP_INDEXING = 32779,
    ID_ABOUT = 32780,
    ID_HELP = 57670,
};

// The tray menus, one per state.
enum TamberMenu : int {
    IDM_IDLE_SHOWN = 143,
    IDM_IDLE_HIDDEN = 144,
    IDM_RUNNING_HIDDEN = 145,
    IDM_RUNNING_SHOWN = 146,
};
