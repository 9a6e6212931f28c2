#pragma once

// The settings dialog's security group: how long a copied field stays on the clipboard, how
// long the document stays open without input, and whether it locks with the desktop's screen.
// The caller sets the three values to the current settings before it runs the dialog; after
// a result of 1 they hold the user's choice.

#include "pm/win.h"

#include <cstdint>

// Seconds, 0 to 3600; 0 never clears.
extern std::int32_t SettingsClipboardSeconds;
// Minutes, 0 to 1440; 0 never locks.
extern std::int32_t SettingsLockMinutes;
// 0 when off.
extern std::int32_t SettingsLockWithScreen;

// What the dialog procedure calls as it opens and on OK.
void OpenSecuritySettings(HWND dialog);
void ConfirmSecuritySettings(HWND dialog);
