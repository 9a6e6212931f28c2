#pragma once

#include "os/types.h"

// The message table.
constexpr ULONG IDMSG_INVALID_OPEN_NAME = 1500; // "Invalid file name! Use a different file name"
constexpr ULONG IDMSG_SAVED_AS_WORKFILE =
    1501;                               // "Invalid file name! File has been saved as 'WORKFILE'"
constexpr ULONG IDMSG_OVERWRITE = 1502; // "A file by that name exists! Overwrite?"
constexpr ULONG IDMSG_ENTER_NEW_NAME = 1503; // "Enter new name."
constexpr ULONG IDMSG_SAVE_CHANGES = 1504;   // "Do you want to save this file?"

// Opening and saving encrypted files, and what a failed open says.
constexpr ULONG IDMSG_UPGRADE_ENVELOPE = 5000; // the question before a legacy file is upgraded
constexpr ULONG IDMSG_NOT_A_DATA_FILE = 5001;
constexpr ULONG IDMSG_XML_NOT_DATA_FILE = 5002;
constexpr ULONG IDMSG_IMPORT_ENCIPHERED = 5003;
constexpr ULONG IDMSG_OFFER_LEGACY_READ = 5004;
constexpr ULONG IDMSG_NO_PLAIN_UNDER_CRP = 5005;

// Locking.
constexpr ULONG IDMSG_SAVE_BEFORE_LOCK = 5140; // "Save changes before locking?"
constexpr ULONG IDMSG_CANNOT_LOCK = 5141;      // a plain document cannot be locked
