#pragma once

#include "os/types.h"

// The message table.
constexpr ULONG IDMSG_INVALID_OPEN_NAME = 1500; // "Invalid file name! Use a different file name"
constexpr ULONG IDMSG_SAVED_AS_WORKFILE =
    1501;                               // "Invalid file name! File has been saved as 'WORKFILE'"
constexpr ULONG IDMSG_OVERWRITE = 1502; // "A file by that name exists! Overwrite?"
constexpr ULONG IDMSG_ENTER_NEW_NAME = 1503;   // "Enter new name."
constexpr ULONG IDMSG_SAVE_CHANGES = 1504;     // "Do you want to save this file?"
constexpr ULONG IDMSG_SAVE_BEFORE_LOCK = 5140; // "Save changes before locking?"
constexpr ULONG IDMSG_CANNOT_LOCK = 5141;      // a plain document cannot be locked
