// Small mail stores made by the tests: messages in RFC 5322 form, and the
// stores of the mail clients the agent knows, written below a home
// directory.
#pragma once

#include <string>
#include <vector>

namespace mailtest {

// A plain message (LF line ends). `headers` are extra lines, each ending
// in "\n".
std::string message(const std::string& subject, const std::string& body, const std::string& headers = "");

// An mbox file of messages, each after a "From " line.
std::string mbox_of(const std::vector<std::string>& messages);

// A Maildir message: "new/<unique>", or "cur/<unique>:2,<flags>" when
// `flags` is given. Creates cur, new and tmp.
void put_maildir(const std::string& folder, const std::string& unique, const std::string& content,
                 const char* flags = nullptr);

// The message with nested multiparts, headers in several charsets and
// every kind of attachment: a plain and an HTML alternative, a text file
// "notes.txt" (attachmentword), "report.final.doc", "picture.png" inline,
// and an attached message "Inner news" (innerword).
std::string attachments_message();

// The stores of the standard fixture, in the user's home `home`:
//   Thunderbird profile "default" (profiles.ini, Default=1): account
//     "Local Folders" with mbox "Inbox" (2 messages), "Inbox.sbd/Archive"
//     (1 message) and an empty "Trash";
//   Claws Mail: MH mailbox "Mail" with folder "inbox" (messages 1 and 2);
//   Maildir: ~/Maildir with 2 messages at the top, ".Work" (the message of
//     attachments_message()) and ".Work.Projects" (an IPM.Document post
//     and an IPM.Activity entry).
void make_standard_stores(const std::string& home);

}  // namespace mailtest
