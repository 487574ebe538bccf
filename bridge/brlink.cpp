// The bridge library's frame: start-up and shut-down, the agent list, the
// indexer and the Debug Logging dialog.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "brlink_state.h"
#include "debug_dialog.h"
#include "ksd_brlink.h"
#include "ksd_cmn.h"
#include "ksd_idx.h"
#include "ksd_linetext.h"
#include "ksd_words.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/window_registry.h"

// One bridge state for the whole process, built on the first call. Initialising a function-local
// static is thread-safe in C++11 and later.
BridgeState& Bridge() {
    static BridgeState state;
    return state;
}

// Loads the agent list on first use and keeps agentsLock_ held for the whole of use, so loading
// and every caller's use of the list run one at a time. After ReleaseAgents, the next call loads
// the list again.
void BridgeState::WithAgents(const std::function<void(CAgent&)>& use) {
    std::lock_guard lock(agentsLock_);
    if (!agents_) {
        agents_ = std::make_unique<CAgent>();
        agents_->Load();
    }
    use(*agents_);
}

void BridgeState::ReleaseAgents() {
    std::lock_guard lock(agentsLock_);
    agents_.reset();
}

// Returns a malloc'd, zero-terminated copy for callers of the C interface, who give it back
// through brlinkFree. It is null when the allocation fails.
char* HandOut(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The code is printed as signed, so 0xFFFFFFFF gives "error=-1".
std::string ErrorLine(std::uint32_t code) { return "error=" + std::to_string(static_cast<std::int32_t>(code)); }

extern "C" void brlinkInit() {
    BridgeState& bridge = Bridge();
    const std::string language = GetLanguage();
    // A failed load of the language texts is only logged, and start-up goes on.
    if (!bridge.texts.load(language))
        WriteLogEntry(__FILE__, __LINE__, "brlinkInit(): error - LoadLibrary(%s)", ("ksd_brlink" + language).c_str());

    CTYPE8_VECTORS tables;
    // A failure here ends the whole process with status 3.
    if (!GetCtype8Pointers(&tables)) {
        WriteToLog("KSD_BRLINK: ERROR - Unable to get ctype pointers!\r\n");
        std::exit(3);
    }
}

extern "C" void brlinkDeInit() {
    BridgeState& bridge = Bridge();
    DiscardOpenSearch();
    StopQuickViews();
    bridge.ReleaseAgents();
    bridge.texts.release();
}

extern "C" void brlinkFree(char* text) { std::free(text); }

// Lists each agent whose enabled is exactly 1 as a name= line and an id= line. The text is empty
// when none qualifies.
extern "C" char* getAgentNames() {
    std::string answer;
    Bridge().WithAgents([&](CAgent& agents) {
        for (const AGENT_ENTRY& entry : agents.entries) {
            if (entry.enabled != 1) continue;
            answer += "name=" + LineText(entry.name) + "\n";
            answer += "id=" + std::to_string(entry.type) + "\n";
        }
    });
    return HandOut(answer);
}

extern "C" void showIndexer() {
    const std::string title = Bridge().texts.get(IDS_BR_INDEXER_TITLE);
    // An existing indexer window that accepts the activation message is brought forward, and no
    // second indexer is started.
    if (plat::find_window(title) && plat::post_message(title, plat::WM_PLATFORM_ACTIVATE, 0, 0)) return;
    std::uint32_t error = 0;
    // A failed start is logged only while bridge debugging is on.
    if (!plat::spawn_program("ksd_tamber", {}, &error) && Bridge().debug)
        WriteLogEntry(__FILE__, __LINE__, "showIndexer(): ksd_tamber not started, error %u", error);
}

extern "C" void brlinkDebugLogDlg() {
    BridgeState& bridge = Bridge();
    const std::string title = bridge.texts.get(IDS_BR_DEBUG_TITLE);
    // The dialog module is loaded only on a windowing platform. Without the module or its export,
    // a message box is shown instead.
    std::unique_ptr<plat::Library> module = plat::window_platform_named() ? plat::Library::load(BRLINK_DIALOG_MODULE) : nullptr;
    auto show = module ? module->function<BrlinkShowDebugDialogFn>(BRLINK_DIALOG_EXPORT) : nullptr;
    if (!show) {
        plat::message_box(bridge.texts.get(IDS_BR_NO_DISPLAY), title, plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return;
    }

    // The agents are asked before and told after the dialog, not during it,
    // so that a quick view need not wait for the user.
    std::vector<std::string> names;
    // The second pass finds each agent again by its type, not by its position in this list.
    std::vector<std::uint32_t> types;
    std::vector<BRLINK_DEBUG_AGENT> agents;
    bridge.WithAgents([&](CAgent& list) {
        for (const AGENT_ENTRY& entry : list.entries) {
            if (entry.enabled != 1) continue;
            names.push_back(entry.name);
            types.push_back(entry.type);
            // An agent may leave its debug entries empty: it is listed, off,
            // as in the indexer's dialog.
            const GetDebugFn getDebug = entry.vectors ? entry.vectors->getDebug : nullptr;
            agents.push_back({nullptr, getDebug && getDebug() ? 1 : 0});
        }
    });
    // The pointers are taken only after all the push_backs, because growing names can move the
    // strings. names must outlive the show call.
    for (std::size_t i = 0; i < agents.size(); ++i) agents[i].name = names[i].c_str();

    // show edits flags in place. When it returns zero, none of the settings are changed.
    BRLINK_DEBUG_FLAGS flags{bridge.debug, IdxGetDebug(), agents.data(), static_cast<std::uint32_t>(agents.size())};
    if (!show(&flags, title.c_str())) return;

    bridge.debug = flags.brlink ? 1 : 0;
    IdxSetDebug(flags.idx ? 1 : 0);
    bridge.WithAgents([&](CAgent& list) {
        for (std::size_t i = 0; i < agents.size(); ++i) {
            std::uint32_t index = 0;
            // An agent whose type is no longer found, or that has no vectors, is skipped.
            if (!list.GetIndexEnabled(types[i], &index) || !list.entries[index].vectors) continue;
            if (const SetDebugFn setDebug = list.entries[index].vectors->setDebug) setDebug(agents[i].checked);
        }
    });
}
