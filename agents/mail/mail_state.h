// The mail state of one process: started by the first user of the
// enumeration, object, page or display entries and kept while any uses it
// (a use count under its own mutex). It holds the settings reader, the
// attachment filter read when it starts, the logon list, the host kind, and
// the custom converters (loaded when the state is made, at initAgent).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Custextn.h"
#include "agent_log.h"
#include "mail_logons.h"
#include "mail_settings.h"
#include "mail_strings.h"

// Which program loaded the agent.
enum class HostKind : int { runner = 0, indexer = 1, searchWindow = 2, worker = 3, bridgeHost = 4, unknown = 5 };

// The host kind of a command line (converted to lower case): the first of
// "ksd_run", "ksd_tamber", "ksd_tconv", "ksd_gui", "javaw" it contains.
HostKind host_kind_of(const std::string& commandLine);

// This process's command line, its arguments separated by blanks.
std::string process_command_line();

class MailState {
public:
    MailState(std::string agentKey, const AgentLog& log, const MailStrings& strings);

    // One more user; the first starts the state. False when the mail
    // system cannot be used (never, for local stores: the flag stays for
    // callers that check it).
    bool start();
    // One user less.
    void release();

    bool usable() const { return usable_; }
    const MailSettings& settings() const { return settings_; }
    const AttachmentFilter& filter() const { return filter_; }
    LogonList& logons() { return logons_; }
    const AgentLog& log() const { return log_; }
    // The custom converters, started with the state's agent (initAgent).
    CCustomExtension& converters() { return converters_; }
    const MailStrings& strings() const { return strings_; }

    // The logon of a profile (see LogonList), with the named profiles of
    // the settings.
    std::shared_ptr<MailLogon> logon(const std::string& profile);

    HostKind hostKind = HostKind::unknown;
    std::uint32_t objectCounter = 0;  // items handed out by the current enumeration

private:
    MailSettings settings_;
    const AgentLog& log_;
    const MailStrings& strings_;
    std::mutex mutex_;
    int users_ = 0;
    bool usable_ = false;
    AttachmentFilter filter_;
    LogonList logons_;
    CCustomExtension converters_;
};
