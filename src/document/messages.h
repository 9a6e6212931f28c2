#pragma once

// The message texts 1500 to 1504 of the message table, shared by the document and the
// command handlers, and 5000 to 5005 about encrypted files and failed opens. Loaded once at
// start-up (the page manager calls LoadDocumentMessages): the first five into buffers of 80
// bytes (at most 79 characters and a terminator), the others into buffers of 512.

#include "pm/types.h"
#include "resources/message_ids.h"

inline constexpr LONG kMessageBufferSize = 80;

void LoadDocumentMessages(HAB hab);
// The loaded text of one of those messages; empty before loading and for any other id.
const char* DocumentMessage(ULONG id);
