/*
 * Drives menus by sending them window messages and keeps no state of its own. The operations that
 * work inside a submenu first resolve it through FindSubmenu and return false on NULLHANDLE, so
 * callers can pass on the result of MenuBar unchecked.
 */
#include "controls/menus.h"

#include "pm/pm.h"

HWND MenuBar(HWND frame) {
    return WinWindowFromID(frame, FID_MENU);
}

HWND FindSubmenu(HWND menu, USHORT submenuItem) {
    MENUITEM item{};
    if (menu == NULLHANDLE ||
        !WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(submenuItem, TRUE), MPFROMP(&item))) {
        return NULLHANDLE;
    }
    return item.hwndSubMenu;
}

bool SetMenuCheck(HWND frame, USHORT topItem, USHORT submenuItem, USHORT item, bool on) {
    const HWND top = FindSubmenu(MenuBar(frame), topItem);
    // If the first hop fails, `top` is NULLHANDLE, which FindSubmenu answers with NULLHANDLE
    // again, so one test covers both hops.
    const HWND sub = FindSubmenu(top, submenuItem);
    if (sub == NULLHANDLE) {
        return false;
    }
    return WinSendMsg(sub, MM_SETITEMATTR, MPFROM2SHORT(item, TRUE),
                      MPFROM2SHORT(MIA_CHECKED, on ? MIA_CHECKED : 0)) != nullptr;
}

bool InsertMenuItem(const char* text, USHORT id, USHORT submenuItem, HWND menu) {
    const HWND sub = FindSubmenu(menu, submenuItem);
    if (sub == NULLHANDLE) {
        return false;
    }
    MENUITEM item{};
    item.iPosition = MIT_END;
    item.afStyle = MIS_TEXT;
    item.id = id;
    // The reply's half is unsigned; the signed cast lets it compare equal to the negative MIT_
    // codes.
    const auto pos = static_cast<SHORT>(
        SHORT1FROMMR(WinSendMsg(sub, MM_INSERTITEM, MPFROMP(&item), MPFROMP(text))));
    return pos != MIT_ERROR && pos != MIT_MEMERROR;
}

bool DeleteMenuItem(USHORT id, USHORT submenuItem, HWND menu) {
    const HWND sub = FindSubmenu(menu, submenuItem);
    if (sub == NULLHANDLE) {
        return false;
    }
    // FALSE keeps the search out of nested submenus. The reply is dropped, so true means that the
    // submenu was found.
    WinSendMsg(sub, MM_DELETEITEM, MPFROM2SHORT(id, FALSE), MPVOID);
    return true;
}

bool SetMenuItemText(HWND menu, USHORT id, const char* text) {
    return menu != NULLHANDLE &&
           WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(id), MPFROMP(text)) != nullptr;
}
