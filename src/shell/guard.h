#pragma once

// Keeping secrets from lingering: a copied field leaves the clipboard after a while and at the
// end, and an encrypted document locks on command, after a while without input and when the
// desktop locks its screen. While locked, the main window shows only a field for the pass
// phrase, and the document's pages, records, pass phrase and key are gone from memory.

#include "pm/types.h"

#include <cstdint>

struct GuardOptions {
    // Seconds a copied field stays on the clipboard; 0: until something replaces it.
    std::int32_t clipboardSeconds = 10;
    // Minutes without keyboard or mouse input before the document locks; 0: never.
    std::int32_t lockMinutes = 5;
    // Lock when the desktop session locks its screen.
    bool lockWithScreen = true;
};

// The options in force; ApplyGuardOptions makes new ones take effect.
const GuardOptions& CurrentGuardOptions();
void ApplyGuardOptions(const GuardOptions& options);
// The time without input before an automatic lock, in milliseconds, in place of the minutes
// of the options (for tests).
void SetIdleLockInterval(ULONG milliseconds);

// Once the main window exists, and before the window system goes: the watches and timers;
// the end also clears the clipboard of a field still on it.
void StartGuard();
void EndGuard();

// --- the clipboard ---------------------------------------------------------------------

// A field of the selected record was put on the clipboard: the status line of the shown
// page counts down the seconds, after which the clipboard is cleared.
void FieldCopied(std::int32_t field);
// Clears the clipboard when it still holds the field copied last (a text copied in another
// program since stays), and ends the countdown.
void ClearCopiedField();

// --- the lock ---------------------------------------------------------------------------

bool IsLocked();
// Commands that still work while the document is locked.
bool AllowedWhileLocked(USHORT command);
// The Lock command: a plain document says why it cannot be locked; unsaved changes are saved
// first when the user agrees, and the lock waits otherwise.
void LockCommand();
// What an automatic lock does when the time without input is up or the screen locks: saves
// changes first when that needs no question, and otherwise leaves the document open until
// the next time; while a dialog is open it waits until the dialog has closed. True when the
// document is locked now.
bool AutomaticLock();
// The locked window's pass-phrase field, or NULLHANDLE when the document is open.
HWND LockedPassPhraseField();
