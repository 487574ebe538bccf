// The mail agent's enumeration: every profile whose "State" is 1, its
// stores in table order, each store's folders depth first (a folder's
// sub-folders before its own messages), and each message followed by its
// attachments.
//
// Messages of class "IPM.Document..." stand for their attachments and are
// not handed out themselves; class "IPM.Activity" (any case) is passed
// over. Attachments stored by value pass the file agent's file-type filter;
// attached messages always pass. A message, folder or store that cannot be
// read is logged and passed over.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ksd_agent.h"
#include "mail_folders.h"
#include "mail_state.h"
#include "mbox_file.h"
#include "object_identity.h"

// What a FINDHANDLE points at.
struct MailFindRecord {
    std::uint32_t tag = AGENT_FIND_TAG;
};

class MailWalk {
public:
    MailWalk() = default;
    MailWalk(const MailWalk&) = delete;
    MailWalk& operator=(const MailWalk&) = delete;
    // A walk is a user of the mail state from its start to its end.
    ~MailWalk();

    MailFindRecord record;

    // Starts the walk as a user of `state`: false when the mail system
    // cannot be used.
    bool start(MailState& state);

    // Hands out the next item: 0; 18 when there is none left; 122 with the
    // length needed in object->length, the same item coming again.
    std::uint32_t next(OBJECT_HANDLE* object);

private:
    // The messages of one folder, read one at a time.
    struct Contents {
        std::vector<std::string> files;        // Maildir: "cur/..." and "new/..."
        std::vector<std::uint32_t> numbers;    // MH
        std::unique_ptr<MboxScanner> mbox;     // mbox
        std::size_t next = 0;
    };
    struct FolderFrame {
        explicit FolderFrame(MailFolder shown) : folder(std::move(shown)) {}

        MailFolder folder;
        std::vector<MailFolder> children;
        bool listed = false;
        std::size_t nextChild = 0;
        std::unique_ptr<Contents> contents;
        bool done = false;
    };

    // Fills `pending_` with the items of the next message; false when the
    // walk is over.
    bool advance();
    bool next_profile();
    // The next message of the folder on top of the stack: false when it has
    // none left.
    bool next_message(FolderFrame& frame);
    void add_items(const EntryId& id, const MessageSource& source, const std::string& folder);

    MailState* state_ = nullptr;
    std::vector<std::string> profiles_;  // to walk, in walk order
    bool profilesListed_ = false;
    std::size_t nextProfile_ = 0;
    std::shared_ptr<MailLogon> logon_;
    std::size_t nextStore_ = 0;
    const MailStore* store_ = nullptr;
    std::vector<FolderFrame> folders_;
    SeenDirectories seen_;
    std::deque<MailIdentity> pending_;
};
