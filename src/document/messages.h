#pragma once

// The message texts 1500 to 1504 of the message table, shared by the document and the
// command handlers. Loaded once at start-up (the page manager calls LoadDocumentMessages)
// into buffers of 80 bytes: at most 79 characters and a terminator.

#include "pm/types.h"
#include "resources/message_ids.h"

inline constexpr LONG kMessageBufferSize = 80;

void LoadDocumentMessages(HAB hab);
// The loaded text of one of the five messages; empty before loading and for any other id.
const char* DocumentMessage(ULONG id);
