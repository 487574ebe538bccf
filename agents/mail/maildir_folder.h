// Messages of a Maildir folder: one file each in "new" or "cur", named by
// a unique name that the file keeps for life, followed in "cur" by ":" and
// its flags.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The unique name of a message file: its name up to the first ":".
std::string_view maildir_unique(std::string_view fileName);

// The message files of a folder ("cur/<name>" and "new/<name>"), sorted by
// unique name, which begins with the delivery time. Names beginning with
// "." are no messages. False (none) when the folder cannot be listed: its
// "cur" cannot be read, or its "new" is there and cannot be.
bool maildir_messages(const std::string& folder, std::vector<std::string>* files);

// Finds message files by unique name. Each folder's "cur" is listed once
// and listed again only when a name is missing from the list, or its file
// is, because a message moved or changed its flags.
class MaildirLookup {
public:
    // The path of the message's file, or "" when the folder has no message
    // of that name.
    std::string find(const std::string& folder, std::string_view unique);

private:
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> folders_;
};
