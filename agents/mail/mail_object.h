// One open item of the mail agent: a message, whose bytes are its body's
// text, or an attachment, whose bytes are its decoded contents (for an
// attached message, that message's body). Texts are UTF-8 behind a
// byte-order mark, so the conversion kit reads them whatever charset the
// message declared; an item without a body reads as empty.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ksd_agent.h"
#include "mail_message.h"
#include "mail_state.h"
#include "object_identity.h"

// An item found again from its identity.
struct FoundItem {
    MailIdentity identity;
    EntryId entry;
    std::shared_ptr<MailLogon> logon;
    std::unique_ptr<MailMessage> message;
    const MailAttachment* attachment = nullptr;  // ITEM_ATTACHMENT: owned by `message`
};

// 0; 2 when the profile, the message or the attachment is no longer there.
std::uint32_t find_item(MailState& state, const MailIdentity& identity, FoundItem* item);

struct MailObject {
    std::uint32_t tag = AGENT_OBJECT_TAG;
    FoundItem item;
    std::string bytes;
    std::uint64_t position = 0;
    // For the diagnostics.
    std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point firstRead, lastRead;
    std::uint32_t reads = 0;
};

// Opens the item of an object handle: 0; 2 when it is no longer there (or
// the handle is none of ours).
std::int32_t mail_open(MailState& state, const OBJECT_HANDLE* handle, std::unique_ptr<MailObject>* out);

std::int32_t mail_read(MailObject& object, unsigned char* buffer, std::uint32_t size, std::uint32_t* count);
// Origins 0, 1, 2; a position before the start leaves the position. 0, or
// -4 for another origin.
std::int32_t mail_seek(MailObject& object, std::uint16_t origin, std::int32_t offset);
std::int32_t mail_tell(const MailObject& object, std::uint32_t* position);

// The item's date in seconds since 1970 (UTC); 0 when it has none.
std::int64_t mail_date(const MailObject& object);

// The attribute texts in buffer order (name, value, ...), Windows-1252.
std::vector<std::string> mail_attributes(const MailObject& object, const MailStrings& strings);

// The names the agent reports, in their fixed order.
std::vector<std::string> attribute_names(const MailStrings& strings);

// The bytes of an item: a message's body or an attachment's contents; an
// attachment whose extension a custom converter handles ("msg" for an
// attached message) reads as the converter's text.
std::string item_bytes(MailState& state, const FoundItem& item);
