/*
 * Maps each MailStringId to its built-in English text with a single switch.
 */
#include "mail_strings.h"

// The case labels are the enum values, so two ids sharing a number would not compile; an id
// outside the enum falls to the default.
const char* mail_builtin_string(unsigned id) {
    switch (id) {
        // Ids 1011 to 1029 give lower-case words. Several texts repeat: "title", "author",
        // "location" and "subject" each appear for both a mail id and a document id.
        case STR_FROM: return "from";
        case STR_TO: return "to";
        case STR_AUTHOR: return "author";
        case STR_RECIPIENT: return "recipient";
        case STR_TOPIC: return "topic";
        case STR_CONVERSATION: return "conversation";
        case STR_CC: return "cc";
        case STR_CUSTOM: return "custom";
        case STR_TITLE: return "title";
        case STR_SUBJECT: return "subject";
        case STR_REPORT_TEXT: return "reportText";
        case STR_LOCATION: return "location";
        case STR_DOC_TITLE: return "title";
        case STR_DOC_AUTHOR: return "author";
        case STR_DOC_LOCATION: return "location";
        case STR_DOC_KEYWORDS: return "keywords";
        case STR_DOC_COMMENTS: return "comments";
        case STR_DOC_TEMPLATE: return "template";
        case STR_DOC_SUBJECT: return "subject";
        // Adjacent literals join into one string at compile time, so the text holds no line break.
        case STR_NO_FORM:
            return "Unable to load the required form to display this Exchange object. It may still be possible to "
                   "QuickView the message contents.";
        // Holds one "%s" for the path; STR_PAGE_STORE_REFUSED and STR_VIEW_WROTE likewise hold one
        // each, for the path and the author.
        case STR_CANNOT_CREATE_FILE: return "Unable to create the file %s";
        case STR_RUN_ATTACHMENT: return "Run Message Attachment";
        case STR_DISPLAY_MESSAGE: return "Display Message";
        case STR_NO_SERVICE: return "Unable to detect an Exchange Service on this machine";
        case STR_DISPLAY_OBJECT: return "Display Exchange Object";
        case STR_CONFIGURE: return "Configure Exchange Indexing";
        case STR_CANNOT_REPLY: return "Unable to forward or reply with this version of Exchange";
        case STR_FORWARD_REPLY: return "Forward / Reply Exchange Message";
        case STR_TYPE_NAME: return "Mail";
        case STR_CANNOT_ACTIVATE: return "Orvane can not activate the selected Exchange object.";
        case STR_CHECK_DELETED:
            return "Check it has not been deleted or removed, and examine your network drive connections or "
                   "restrictions.";
        // Settings page texts; STR_PAGE_PROFILES is 1010, below the 1011 run, though it is listed
        // here.
        case STR_PAGE_PROFILES: return "Check which exchange profiles are to be indexed";
        case STR_PAGE_PASSWORD_STORES: return "Index Password Protected Message Stores";
        case STR_PAGE_PUBLIC_FOLDERS: return "Index Exchange Public Folders";
        case STR_PAGE_ADD_STORE: return "Add Store...";
        case STR_PAGE_CHOOSE_STORE: return "Choose a Maildir, MH or mbox folder, or an mbox file";
        case STR_PAGE_STORE_REFUSED: return "The store %s cannot be added.";
        // Message window texts, ids 1220 to 1230.
        case STR_VIEW_FROM: return "From:";
        case STR_VIEW_TO: return "To:";
        case STR_VIEW_CC: return "Cc:";
        case STR_VIEW_DATE: return "Date:";
        case STR_VIEW_SUBJECT: return "Subject:";
        case STR_VIEW_ATTACHMENTS: return "Attachments:";
        case STR_VIEW_REPLY: return "&Reply";
        case STR_VIEW_FORWARD: return "&Forward";
        case STR_VIEW_CLOSE: return "&Close";
        case STR_VIEW_WROTE: return "%s wrote:";
        case STR_VIEW_FORWARDED: return "-------- Forwarded Message --------";
        // Attachment-opening texts, ids 1240 and 1241.
        case STR_OPEN_ATTACHMENT_FAILED: return "Unable to run the application associated with this message attachment";
        case STR_OPEN_ATTACHMENT: return "Open Attachment";
        // Returns an empty string, never null, for an unknown id.
        default: return "";
    }
}
