#pragma once

// The client procedure of every notebook page: the container's notifications, the context
// menus and the commit of in-place edits.

#include "pm/types.h"

MRESULT PageWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
