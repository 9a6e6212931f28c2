#pragma once

// A small program on the window system: a frame whose client paints, a dialog with every
// basic control, and message boxes. Written as the application is written, against pm/
// headers only.

#include "pm/pm.h"

constexpr ULONG kDemoIcon = 100;
constexpr ULONG kDemoDialog = 2000;

constexpr ULONG kCmdDialog = 301;
constexpr ULONG kCmdMessage = 302;
constexpr ULONG kCmdQuit = 303;

// Pictures, strings and the dialog template; call once after WinInitialize.
void RegisterDemoResources();
// The main frame (shown), with its client; NULLHANDLE when it cannot be made.
HWND CreateDemoFrame(HAB hab, PHWND client);
// Runs the dialog owned by the window; gives its result.
ULONG RunDemoDialog(HWND owner);
