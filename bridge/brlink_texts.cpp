/*
 * Supplies an English text for each of the bridge's string ids and hands that lookup to
 * ModuleStrings, together with the resource library base name "ksd_brlink", when BridgeTexts is
 * built. BridgeTexts::get then answers every id through ModuleStrings, and the texts here are what
 * it is given for a language library that is not loaded.
 */
#include "brlink_texts.h"

namespace {

// Maps one string id to its built-in English text by a plain switch over the BridgeStringId
// values.
const char* builtin(unsigned id) {
    switch (id) {
        case IDS_BR_CANNOT_OPEN_TITLE: return "Cannot open file";
        case IDS_BR_NO_VIEWER_TEXT:
            return "Quick Viewer is not installed.\n\nOrvane Personal 97 can not start the Quick Viewer.\n\nThe Quick "
                   "Viewer is a Windows component. To install the Quick Viewer, see the Windows 95 Help on "
                   "installing Windows components.";
        case IDS_BR_INDEXER_TITLE: return "Orvane Personal 97 Indexer";
        // These four pieces feed JoinRankingByOr in the search code: open text, then space + word
        // + space between terms, then close text.
        case IDS_BR_OR_SPACE: return " ";
        case IDS_BR_OR_OPEN: return "(";
        case IDS_BR_OR_CLOSE: return ")";
        case IDS_BR_OR_WORD: return "OR";
        case IDS_BR_INVALID_AGENT_TEXT: return "The agent type was invalid.\n  Logoff, Logon, and Re-index.";
        case IDS_BR_NO_VIEWER_TITLE: return "Quick Viewer not installled";
        case IDS_BR_CANNOT_OPEN_TEXT:
            return "Orvane search can not open the selected file because the status of the file or the server it is "
                   "on, has changed since Orvane last retrieved and indexed it.\n\nCheck the file has not been "
                   "deleted or removed, and examine your network drive connections or restrictions.";
        case IDS_BR_INVALID_AGENT_TITLE: return "Invalid agent";
        case IDS_BR_LOCATION: return "location";
        case IDS_BR_DEBUG_TITLE: return "Debug Logging";
        case IDS_BR_NO_DISPLAY: return "The Debug Logging dialog cannot be shown because no display is available.";
    }
    // Any id without a case falls through to an empty text.
    return "";
}

}  // namespace

// The builtin function is passed as the fallback lookup; the object holds no library until load is
// called.
BridgeTexts::BridgeTexts() : strings_("ksd_brlink", builtin) {}
