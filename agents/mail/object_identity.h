// The mail agent's object handle: which profile, message and attachment an
// item is. All integers are 32-bit, least significant byte first:
//
//   0   profile name length, its terminating zero included
//   4   entry identifier length
//   8   kind: 5 a message, 7 an attachment of a message
//   12  attachment key length (0 for a message)
//   16  profile name and its zero, entry identifier, attachment key, and
//       for an attachment 4 bytes: up to three characters of its
//       extension, then zeros
#pragma once

#include <cstdint>
#include <string>

#include "ksd_agent.h"

enum : std::uint32_t { ITEM_MESSAGE = 5, ITEM_ATTACHMENT = 7 };

struct MailIdentity {
    std::string profile;        // Windows-1252
    std::string entryId;        // encode_entry_id
    std::uint32_t kind = ITEM_MESSAGE;
    std::string attachmentKey;  // ITEM_ATTACHMENT only
    std::string extension;      // ITEM_ATTACHMENT only; at most three characters are kept
};

// The data bytes of the handle.
std::uint32_t identity_length(const MailIdentity& identity);

// Writes the handle when its capacity (object->length) is enough: true.
// Otherwise stores the length needed and returns false.
bool write_identity(const MailIdentity& identity, OBJECT_HANDLE* object);

// False for a handle whose lengths do not add up, whose kind is unknown or
// whose profile name is not terminated.
bool read_identity(const OBJECT_HANDLE* object, MailIdentity* identity);
