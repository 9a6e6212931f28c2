#pragma once

// The menu operations the page manager and the commands share: on the frame's menu bar or on
// a loaded popup menu, reaching a submenu through the item that carries it.

#include "pm/types.h"

// The frame's menu bar, or NULLHANDLE.
HWND MenuBar(HWND frame);
// The submenu window carried by item submenuItem, searched for in nested submenus too;
// NULLHANDLE when there is no such item or it carries no submenu.
HWND FindSubmenu(HWND menu, USHORT submenuItem);
// Sets or clears the check mark of item, found in submenuItem inside topItem of the frame's
// menu bar.
bool SetMenuCheck(HWND frame, USHORT topItem, USHORT submenuItem, USHORT item, bool on);
// Appends a text item with the id and text at the end of submenu submenuItem of menu.
bool InsertMenuItem(const char* text, USHORT id, USHORT submenuItem, HWND menu);
// Deletes item id from submenu submenuItem of menu; an absent id does nothing.
bool DeleteMenuItem(USHORT id, USHORT submenuItem, HWND menu);
// Gives item id (anywhere in menu) a new text.
bool SetMenuItemText(HWND menu, USHORT id, const char* text);
