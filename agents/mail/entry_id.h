// Entry identifiers of messages: what an object handle keeps to find a
// message again in another process or after a restart.
//
// A Maildir message is named by its folder and its unique name, which stays
// when the message moves from "new" to "cur" or its flags change. An mbox
// message by its file, position and length, an MH message by its folder
// and number; both also carry a fingerprint of the message's header, so a
// message that moved (a compacted mbox, a renumbered MH folder) is found
// again by it, and another message at the old place is never taken for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mail_folders.h"

struct EntryId {
    FolderKind kind = FolderKind::none;  // maildir, mh or mbox
    std::string folder;                  // the folder's directory or mbox file
    std::string key;                     // Maildir unique name, MH number, mbox position (decimal)
    std::uint64_t length = 0;            // mbox: bytes from the "From " line to the next message
    std::uint64_t fingerprint = 0;       // mbox and MH
};

std::string encode_entry_id(const EntryId& id);

// False for bytes that encode_entry_id did not make.
bool decode_entry_id(std::string_view bytes, EntryId* id);

// A 64-bit digest of a message's header block (up to the first empty
// line), leaving out the fields mail clients rewrite in place to keep a
// message's state (Status, X-Status, X-Mozilla-Status, X-Mozilla-Status2,
// X-Mozilla-Keys, X-Keywords, X-UID, Content-Length, Lines). Line ends
// are compared without carriage returns.
std::uint64_t header_fingerprint(std::string_view header);
