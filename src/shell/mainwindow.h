#pragma once

// The main window's client procedure and the command table behind it.

#include "pm/types.h"

MRESULT MainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Carries out a menu, accelerator, toolbar or context-menu command; unknown ids do nothing.
void HandleCommand(USHORT id);
// Toolbar button 266 shows the password display mode in force.
void UpdatePasswordButton();
// The close check, then the settings and the end of the message loop; nothing when the user
// keeps the program open.
void CloseApplication(HWND client);
// Copies or moves the shown page's selected record to the page at the index, and redraws
// that page; false when nothing was selected.
bool CopyOrMoveSelected(ULONG index, bool move);
// The "~Recent files" submenu from the recent-files list; once, at start.
void BuildRecentFilesMenu();
