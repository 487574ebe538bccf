// Logons to mail profiles. A logon is a profile found in the profile table
// with its stores, and what this process learnt about them (where Maildir
// messages are now, folder paths). Once made, a logon stays until the agent
// ends, and every later request for the same profile name (compared
// exactly) gets it again; the enumeration and the object entries share
// them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "entry_id.h"
#include "mail_message.h"
#include "mail_profiles.h"
#include "maildir_folder.h"

class MailLogon {
public:
    explicit MailLogon(MailProfile profile) : profile_(std::move(profile)) {}

    const MailProfile& profile() const { return profile_; }

    // Where the message of an entry identifier is now. False when the
    // identifier names no folder of this profile's stores, or the message
    // is no longer there.
    bool locate(const EntryId& id, MessageSource* source);

    // The folder path of a folder: the store's name, then the name of each
    // folder from the top of the store down, separated by "\" (UTF-8).
    // Cached per folder. "" for a folder outside the profile's stores.
    std::string location(const std::string& folderPath);

private:
    const MailStore* store_of(const std::string& folderPath) const;

    MailProfile profile_;
    std::mutex mutex_;
    MaildirLookup maildir_;
    std::map<std::string, std::string> locations_;
};

class LogonList {
public:
    // The logon of a profile: the kept one, or a new one when the profile
    // table (with the profiles `named` gives) has the profile; null when it
    // has not.
    std::shared_ptr<MailLogon> logon(const std::string& profile,
                                     const std::function<std::vector<NamedProfile>()>& named);

    void clear();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<MailLogon>> logons_;  // newest first
};
