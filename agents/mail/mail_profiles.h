// The mail profiles of the user: one for each mail client configuration
// found, then those the user named in the settings. A profile holds the
// message stores of that configuration.
//
// Looked for, in this order (every path below $HOME unless it says):
//   Thunderbird: each profile of .thunderbird/profiles.ini (also of the
//     snap and flatpak installations), its "Mail" and "ImapMail" account
//     folders as stores;
//   Evolution: $XDG_DATA_HOME/evolution/mail/local;
//   Claws Mail: the MH mailboxes of .claws-mail/folderlist.xml;
//   MH: the "Path" of .mh_profile;
//   Maildir: Maildir and .mail;
//   Unix Mail: the mbox directory "mail" and the system mailbox ($MAIL, else
//     /var/mail/<user>).
// A store already in an earlier profile is not listed again.
#pragma once

#include <string>
#include <vector>

#include "mail_folders.h"

struct MailProfile {
    std::string name;  // Windows-1252, unique, without "\"
    bool isDefault = false;
    std::vector<MailStore> stores;
};

// A profile the user named in the settings: its name and its one store.
struct NamedProfile {
    std::string name;  // Windows-1252
    std::string path;  // UTF-8 file-system path
};

// The profile table. A named profile with the name of one found replaces
// it.
std::vector<MailProfile> find_profiles(const std::vector<NamedProfile>& named);
