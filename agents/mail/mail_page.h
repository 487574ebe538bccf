// The mail agent's settings page in the indexer's configuration dialog:
// the profiles found, each ticked when its "State" is 1, a button to add a
// store by hand, and the switches "IPPS" and "Public" (kept, though no
// local store asks for a password and there are no public folders). The
// page's window lives in the agent's window module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mail_state.h"
#include "mail_window_api.h"

class MailPage {
public:
    // Starts the mail state and creates the page as a child of `parent`;
    // null when the window module cannot be had.
    static std::unique_ptr<MailPage> create(MailState& state, void* parent);
    // Destroys the window and releases the mail state.
    ~MailPage();
    MailPage(const MailPage&) = delete;
    MailPage& operator=(const MailPage&) = delete;

    void* widget() const { return page_; }
    // Fills the page from the settings (each time its tab is selected).
    void fill();
    // Writes each listed profile's "State" from its tick, then the switches.
    void store();

private:
    explicit MailPage(MailState& state) : state_(state) {}

    MailState& state_;
    void* page_ = nullptr;
    FillPageFn fill_ = nullptr;
    ReadPageFn read_ = nullptr;
    DestroyPageFn destroy_ = nullptr;
    std::vector<std::string> profiles_;  // the names listed, Windows-1252
};
