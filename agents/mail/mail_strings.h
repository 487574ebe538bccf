// The mail agent's string resources; the companion library is
// "ksd_mapi<language>".
#pragma once

#include "ksd_strings.h"

enum MailStringId : unsigned {
    STR_FROM = 1011,
    STR_TO = 1012,
    STR_AUTHOR = 1013,
    STR_RECIPIENT = 1014,
    STR_TOPIC = 1015,
    STR_CONVERSATION = 1016,
    STR_CC = 1017,
    STR_CUSTOM = 1018,
    STR_TITLE = 1019,
    STR_SUBJECT = 1020,
    STR_REPORT_TEXT = 1021,
    STR_LOCATION = 1022,
    STR_DOC_TITLE = 1023,
    STR_DOC_AUTHOR = 1024,
    STR_DOC_LOCATION = 1025,
    STR_DOC_KEYWORDS = 1026,
    STR_DOC_COMMENTS = 1027,
    STR_DOC_TEMPLATE = 1028,
    STR_DOC_SUBJECT = 1029,
    STR_NO_FORM = 1030,
    STR_CANNOT_CREATE_FILE = 1031,  // "%s" = the path
    STR_RUN_ATTACHMENT = 1032,
    STR_DISPLAY_MESSAGE = 1033,
    STR_NO_SERVICE = 1034,
    STR_DISPLAY_OBJECT = 1035,
    STR_CONFIGURE = 1036,
    STR_CANNOT_REPLY = 1037,
    STR_FORWARD_REPLY = 1038,
    STR_TYPE_NAME = 1039,
    STR_CANNOT_ACTIVATE = 1040,
    STR_CHECK_DELETED = 1041,
    // The settings page.
    STR_PAGE_PROFILES = 1010,
    STR_PAGE_PASSWORD_STORES = 1204,
    STR_PAGE_PUBLIC_FOLDERS = 1205,
    STR_PAGE_ADD_STORE = 1211,
    STR_PAGE_CHOOSE_STORE = 1212,
    STR_PAGE_STORE_REFUSED = 1213,  // "%s" = the path
    // The message window.
    STR_VIEW_FROM = 1220,
    STR_VIEW_TO = 1221,
    STR_VIEW_CC = 1222,
    STR_VIEW_DATE = 1223,
    STR_VIEW_SUBJECT = 1224,
    STR_VIEW_ATTACHMENTS = 1225,
    STR_VIEW_REPLY = 1226,
    STR_VIEW_FORWARD = 1227,
    STR_VIEW_CLOSE = 1228,
    STR_VIEW_WROTE = 1229,      // "%s" = the author
    STR_VIEW_FORWARDED = 1230,
    STR_OPEN_ATTACHMENT_FAILED = 1240,
    STR_OPEN_ATTACHMENT = 1241,
};

// The built-in text of a string id ("" for an unknown one); the agent's
// ModuleStrings ("ksd_mapi") serve them, or a companion library's.
const char* mail_builtin_string(unsigned id);

using MailStrings = ModuleStrings;
