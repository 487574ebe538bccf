// What the mail agent does for people: the icons of an item, and opening
// an item. A message (or an attached message) is shown in the agent's own
// read-only message window, from which the user can open its attachments
// and answer or forward it in their mail client (xdg-email); without a
// display, its header and text go to standard output. An attachment stored
// by value is written to a private temporary file and opened in the
// application the user has for its type (xdg-open).
#pragma once

#include <cstdint>

#include "ksd_agent.h"
#include "mail_state.h"

// The icon indexes of an item's type: 0, or 8 when the handle cannot be
// read (both indexes 0).
std::uint32_t item_icons(MailState& state, const OBJECT_HANDLE* object, int* smallIcon, int* largeIcon);

// Opens an item; 0 once it was shown or opened, or a message told the user
// why not. `vectors` are the agent's own, to read the item's text.
std::uint32_t run_item(MailState& state, const OBJECT_HANDLE* object, const READ_VECTORS* vectors);
