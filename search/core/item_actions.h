// What can be done with a row of the result list: its icons, opening it,
// quick-viewing it and reading its attributes. Local rows go through their
// agent (in this process) or the object runner; gateway rows through their
// gateway. Failures are shown in message boxes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui_texts.h"
#include "ksd_agntload.h"
#include "ksd_gateway.h"
#include "result_record.h"

// The Properties dialog's rows: "date" first, then the object's attributes
// in the order its agent gave them (Windows-1252).
using AttributeRows = std::vector<std::pair<std::string, std::string>>;

class ItemActions {
public:
    ItemActions(const CAgent& agents, const CGateway& gateways, const GuiTexts& texts);
    // Waits for the quick views (StopQuickViews first, on a window thread
    // that must keep serving message boxes).
    ~ItemActions();
    ItemActions(const ItemActions&) = delete;
    ItemActions& operator=(const ItemActions&) = delete;

    // The small and large icon indexes of the row's object (platform icon
    // indexes); 0 and 0 when its agent or gateway cannot tell.
    void Icons(const ResultRecord& record, int* smallIcon, int* largeIcon);

    // Opens the object: a gateway's own operation, or the object runner
    // "ksd_run <object string>".
    void Open(const ResultRecord& record);

    // Shows the object in a quick viewer, on a thread of its own: a file
    // object's own file, any other object copied into a temporary file
    // "KSD*.tmp" (removed at the window's next start). The installation's
    // viewer opens with `findText` (UTF-8) in its find box.
    void QuickView(const ResultRecord& record, const std::string& findText = {});

    // The text of a local row's object as the conversion kit makes it
    // (Windows-1252), read through its agent in this process as quick view
    // reads it; nothing, and no message, when the agent or the object cannot
    // be read. `handle` is ResultRecord::ObjectHandleCopy(). Any thread.
    std::optional<std::string> ObjectText(std::uint32_t type, const std::vector<unsigned char>& handle);

    // The object's date and attributes; nothing (after a message box) when
    // they cannot be read.
    std::optional<AttributeRows> Attributes(const ResultRecord& record);

    // Tells the quick views to stop waiting for their viewers and waits for
    // them, calling `whileWaiting` between short waits.
    void StopQuickViews(const std::function<void()>& whileWaiting);

private:
    struct QuickViewJob;
    void RunQuickView(std::uint32_t type, std::vector<unsigned char> handle, const std::string& findText);
    // The loaded agent of `type`, or null after message 150.
    const AGENT_ENTRY* EnabledAgent(std::uint32_t type) const;
    const GATEWAY_ENTRY* GatewayOf(const ResultRecord& record) const;
    void ShowMessage(const std::string& text) const;
    void ShowSystemError(std::uint32_t code) const;

    const CAgent& agents_;
    const CGateway& gateways_;
    const GuiTexts& texts_;
    // Calls into one agent are serialised: the window thread and the
    // quick-view threads share the agents.
    std::mutex agentLock_;
    std::atomic<bool> stopping_{false};
    std::mutex jobsLock_;
    std::vector<std::unique_ptr<QuickViewJob>> jobs_;
};
