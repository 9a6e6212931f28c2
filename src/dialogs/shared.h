#pragma once

// What the dialogs share among themselves.

#include "pm/win.h"

#include <string>
#include <string_view>

// The size of every text buffer of the dialogs: 4095 bytes and a terminating zero.
inline constexpr ULONG kDialogBufferSize = 4096;
// The most characters an entry field of the dialogs takes.
inline constexpr USHORT kDialogTextLimit = kDialogBufferSize - 1;

namespace dialogs::detail {

// The own procedure of the control a dialog has subclassed as its drop target. One serves
// every dialog: they are modal, so only one is open at a time.
extern PFNWP DialogTargetPreviousProc;

// A zero-filled buffer of kDialogBufferSize bytes that lives until the process ends.
char* AllocateDialogBuffer();
// Copies as much of the text as the buffer holds, always terminated.
void CopyToDialogBuffer(char* buffer, std::string_view text);
// Empties a buffer, wiping what it held.
void ClearDialogBuffer(char* buffer);

// The pass-phrase prompts' shared parts (passphrase.cpp). PromptProc answers what both
// prompts answer alike: OK and Enter run `confirm`, Cancel and Escape dismiss the dialog
// with 0. KeepPromptText sets PromptText to `text` in a buffer kept out of swap.
MRESULT PromptProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, void (*confirm)(HWND));
void KeepPromptText(const char* text);

// A spin button's value (SPBM_QUERYVALUE, taking the typed text when it is valid).
LONG SpinButtonValue(HWND dialog, ULONG id);
// Gives a spin button its range and its value.
void SetSpinButton(HWND dialog, ULONG id, LONG lowest, LONG highest, LONG value);

// Icons a dialog loaded for its icon box, kept until the dialog ends.
void KeepPointer(HPOINTER pointer); // from WinLoadPointer
void KeepFileIcon(HPOINTER icon);   // from WinLoadFileIcon, shared
void ReleaseKeptIcons();
// Loads pointer 42, the blank placeholder, for as long as the dialog is open.
HPOINTER KeptBlankIcon();

// The file dialog for a dialog's "Browse..." button: the full name chosen, or empty after
// Cancel. `initial` is a folder with patterns ("/usr/bin/*"), or a file to propose.
std::string BrowseForFile(HWND dialog, const char* title, const std::string& initial);

// The reply to DM_DRAGOVER that accepts a drop with the move operation.
MRESULT AcceptDrop();
// The position and size of a dialog's control, in the dialog's coordinates.
SWP DropRectangle(HWND dialog, ULONG id);
// Whether the pointer of a DM_DRAGOVER (desktop coordinates in mp2) lies inside the
// rectangle of the dialog, edges included.
bool PointerInside(HWND dialog, MPARAM mp2, const SWP& rectangle);

} // namespace dialogs::detail
