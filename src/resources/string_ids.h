#pragma once

#include "os/types.h"

// Texts of the string table that are not a toolbar button's hint (those carry their
// command's id, command_ids.h).

// The status line's countdown after a copy, one for each field that can be copied ("%d" the
// seconds left until the clipboard is cleared).
constexpr ULONG IDS_COPIED_PASSWORD = 5121;
constexpr ULONG IDS_COPIED_USER = 5122;
constexpr ULONG IDS_COPIED_SERIAL = 5123;
constexpr ULONG IDS_COPIED_MEMO = 5124;
constexpr ULONG IDS_COPIED_URL = 5125;

// The locked window.
constexpr ULONG IDS_LOCKED_TITLE = 5130;
constexpr ULONG IDS_LOCKED_PROMPT = 5131;
constexpr ULONG IDS_LOCKED_UNLOCK = 5132;
constexpr ULONG IDS_LOCKED_WRONG = 5133;
