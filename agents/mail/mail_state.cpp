/*
 * Works out which program hosts the agent from its command line, and keeps the per-process mail
 * state alive through a use count. The first start reads the attachment filter, and each start is
 * balanced by one release.
 */
#include "mail_state.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

HostKind host_kind_of(const std::string& commandLine) {
    std::string lower = commandLine;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Table order breaks ties: a line holding both "ksd_gui" and "javaw" gives searchWindow.
    // Matching runs on the lower-cased copy, so "KSD_RUN" counts.
    static const std::pair<const char*, HostKind> kHosts[] = {{"ksd_run", HostKind::runner},
                                                              {"ksd_tamber", HostKind::indexer},
                                                              {"ksd_tconv", HostKind::worker},
                                                              {"ksd_gui", HostKind::searchWindow},
                                                              {"javaw", HostKind::bridgeHost}};
    for (const auto& [name, kind] : kHosts)
        if (lower.find(name) != std::string::npos) return kind;
    return HostKind::unknown;
}

std::string process_command_line() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string line = bytes.str();
    while (!line.empty() && line.back() == '\0') line.pop_back();
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

MailState::MailState(std::string agentKey, const AgentLog& log, const MailStrings& strings)
    : settings_(std::move(agentKey)), log_(log), strings_(strings) {
    converters_.Start(settings_.agent_key(), log_);
}

bool MailState::start() {
    std::lock_guard lock(mutex_);
    // A start after the count has fallen back to 0 reads the filter again.
    if (users_++ == 0) {
        // Local stores need no mail service; the file types are read once.
        usable_ = true;
        filter_ = settings_.attachment_filter();
    }
    return usable_;
}

void MailState::release() {
    std::lock_guard lock(mutex_);
    // The count never goes below zero.
    if (users_ > 0) --users_;
}

std::shared_ptr<MailLogon> MailState::logon(const std::string& profile) {
    return logons_.logon(profile, [this] { return settings_.named_profiles(); });
}
