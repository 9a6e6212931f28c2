#pragma once

// The desktop session: when it locks its screen.

#include "pm/types.h"

// What mp1 of the watch's message tells.
constexpr ULONG SLN_SCREENSAVER = 1; // a screen saver became active (ActiveChanged(true))
constexpr ULONG SLN_LOGIND = 2;      // logind asked this session to lock (Lock)

// From now on `msg` is posted to `hwnd` whenever the desktop session locks its screen: the
// session bus's screen savers (org.freedesktop.ScreenSaver and the desktops' own interfaces)
// and logind's session object of this process on the system bus. The buses are those of the
// environment (DBUS_SESSION_BUS_ADDRESS; DBUS_SYSTEM_BUS_ADDRESS or the system's socket), read
// at each call. FALSE when neither bus can be reached, which only means that nothing will
// arrive. A call replaces the previous watch; a null hwnd ends it.
BOOL WinWatchSessionLock(HAB hab, HWND hwnd, ULONG msg);
