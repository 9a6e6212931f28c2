#pragma once

// Menus and accelerator tables.
//
// A menu is a window of class WC_MENU: a menu bar (MS_ACTIONBAR; a frame made with FCF_MENU
// gets one from the menu template of its resource id, as its frame control FID_MENU) or a
// popup menu (WinLoadMenu, shown by WinPopupMenu). An item that carries a submenu holds the
// submenu's window, which MM_QUERYITEM gives. Choosing an item posts WM_COMMAND (id, then
// CMDSRC_MENU) to the menu's owner, the owner of a submenu being the menu that holds it, so
// the command of a frame's menu bar reaches the frame and from there its client, and that of
// a popup menu the owner WinPopupMenu was given. Item texts mark the mnemonic with "~"
// (shown underlined); a tab starts the text shown at the right (a key's name).
//
// Accelerator tables turn keys into commands before the focus window sees them: the table of
// the frame the focus window belongs to (FCF_ACCELTABLE loads the one of the frame's resource
// id), else the queue's. The command is posted to that frame (from where WM_COMMAND reaches
// its client). Keys pressed inside an open menu never count as accelerators.

#include "pm/win.h"

#include <span>

inline constexpr PCSZ WC_MENU = "#M4";

// Menu styles.
constexpr ULONG MS_ACTIONBAR = 0x0001;
constexpr ULONG MS_TITLEBUTTON = 0x0002;
constexpr ULONG MS_VERTICALFLIP = 0x0004;

// Item styles.
constexpr USHORT MIS_TEXT = 0x0001;
constexpr USHORT MIS_BITMAP = 0x0002;
constexpr USHORT MIS_SEPARATOR = 0x0004;
constexpr USHORT MIS_OWNERDRAW = 0x0008;
constexpr USHORT MIS_SUBMENU = 0x0010;
constexpr USHORT MIS_SYSCOMMAND = 0x0040; // chosen, it sends WM_SYSCOMMAND
constexpr USHORT MIS_HELP = 0x0080;       // chosen, it sends WM_HELP
constexpr USHORT MIS_STATIC = 0x0100;     // shown, never chosen
constexpr USHORT MIS_BREAK = 0x0400;
constexpr USHORT MIS_BREAKSEPARATOR = 0x0800;

// Item attributes.
constexpr USHORT MIA_NODISMISS = 0x0020;
constexpr USHORT MIA_FRAMED = 0x1000;
constexpr USHORT MIA_CHECKED = 0x2000;
constexpr USHORT MIA_DISABLED = 0x4000;
constexpr USHORT MIA_HILITED = 0x8000;

// Positions and results.
constexpr SHORT MIT_END = -1;
constexpr SHORT MIT_NONE = -1;
constexpr SHORT MIT_MEMERROR = -1;
constexpr SHORT MIT_ERROR = -1;
constexpr SHORT MIT_FIRST = -2;
constexpr SHORT MIT_LAST = -3;

struct MENUITEM {
    SHORT iPosition; // MIT_END or the position counted from 0
    USHORT afStyle;  // MIS_*
    USHORT afAttribute;
    USHORT id;
    HWND hwndSubMenu; // with MIS_SUBMENU
    ULONG hItem;      // the application's value
};
using PMENUITEM = MENUITEM*;

// mp1 (id, TRUE to search submenus too) unless said otherwise.
constexpr ULONG MM_INSERTITEM = 0x0480;          // mp1 MENUITEM*, mp2 text; gives the position
constexpr ULONG MM_DELETEITEM = 0x0481;          // destroys its submenu; gives the items left
constexpr ULONG MM_QUERYITEM = 0x0482;           // mp2 MENUITEM* receiving it; TRUE when found
constexpr ULONG MM_SETITEM = 0x0483;             // mp1 (0, search submenus), mp2 MENUITEM*
constexpr ULONG MM_QUERYITEMCOUNT = 0x0484;      // items of this menu
constexpr ULONG MM_STARTMENUMODE = 0x0485;       // opens the first menu of a bar
constexpr ULONG MM_ENDMENUMODE = 0x0486;         // closes what is open
constexpr ULONG MM_REMOVEITEM = 0x0487;          // as MM_DELETEITEM, keeping the submenu
constexpr ULONG MM_SELECTITEM = 0x0488;          // opens the item's submenu
constexpr ULONG MM_QUERYSELITEMID = 0x0489;      // the highlighted item, or MIT_NONE
constexpr ULONG MM_QUERYITEMTEXT = 0x048A;       // mp1 (id, buffer size), mp2 buffer; length
constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x048B; // mp1 id
constexpr ULONG MM_SETITEMTEXT = 0x048C;         // mp1 id (submenus searched), mp2 text
constexpr ULONG MM_ITEMPOSITIONFROMID = 0x048D;
constexpr ULONG MM_ITEMIDFROMPOSITION = 0x048E; // mp1 position; MIT_ERROR when out of range
constexpr ULONG MM_QUERYITEMATTR = 0x048F;      // mp2 mask; gives the attributes in the mask
constexpr ULONG MM_SETITEMATTR = 0x0490;        // mp2 (mask, attributes)
constexpr ULONG MM_ISITEMVALID = 0x0491;        // TRUE when the item exists and is enabled

// --- menu templates (resources) ----------------------------------------------------------

struct MenuTemplate;

// An item of a template. A submenu makes it a submenu item (MIS_SUBMENU is implied); an
// empty text with MIS_TEXT is a gap (in a bar: blank space between items).
struct MenuItemTemplate {
    USHORT id;
    PCSZ text;
    USHORT style = MIS_TEXT;
    USHORT attribute = 0;
    const MenuTemplate* submenu = nullptr;
};

// Static data, like dialog templates: the items and the submenus they name must outlive the
// registry.
struct MenuTemplate {
    std::span<const MenuItemTemplate> items;
    ULONG style = 0; // MS_ACTIONBAR for a menu bar
};

// A menu (with its submenus) from a template, not shown, parent and owner hwndFrame, id
// idMenu for WinLoadMenu and 0 for WinCreateMenu.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
HWND WinCreateMenu(HWND hwndFrame, const MenuTemplate* pTemplate);

// --- popup menus -------------------------------------------------------------------------

constexpr ULONG PU_POSITIONONITEM = 0x0001; // the item idItem under the point
constexpr ULONG PU_HCONSTRAIN = 0x0002;     // kept on the screen (always done)
constexpr ULONG PU_VCONSTRAIN = 0x0004;
constexpr ULONG PU_NONE = 0x0000;
constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;
constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
constexpr ULONG PU_MOUSEBUTTON3DOWN = 0x0018;
constexpr ULONG PU_SELECTITEM = 0x0020; // idItem highlighted at first
constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
constexpr ULONG PU_KEYBOARD = 0x0200;

// Shows the menu with its top left corner at (x, y) in hwndParent, makes hwndOwner its owner
// and runs until the user chooses an item or dismisses the menu; the chosen item's
// WM_COMMAND is posted to hwndOwner. Every button and the keyboard choose items.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem,
                  ULONG fs);

// --- accelerator tables ------------------------------------------------------------------

using HACCEL = LHANDLE;

constexpr USHORT AF_CHAR = 0x0001;       // key is a character (letters in either case)
constexpr USHORT AF_VIRTUALKEY = 0x0002; // key is a VK_* code
constexpr USHORT AF_SCANCODE = 0x0004;   // key is a scan code
constexpr USHORT AF_SHIFT = 0x0008;
constexpr USHORT AF_CONTROL = 0x0010;
constexpr USHORT AF_ALT = 0x0020;
constexpr USHORT AF_LONEKEY = 0x0040;
constexpr USHORT AF_SYSCOMMAND = 0x0100; // sends WM_SYSCOMMAND
constexpr USHORT AF_HELP = 0x0200;       // sends WM_HELP

struct ACCEL {
    USHORT fs; // AF_*
    USHORT key;
    USHORT cmd;
};

// Static data: the entries must outlive the tables made from it.
struct AccelTable {
    std::span<const ACCEL> entries;
};

HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
HACCEL WinCreateAccelTable(HAB hab, const AccelTable* pTable);
BOOL WinDestroyAccelTable(HACCEL haccel);
// hwndFrame NULLHANDLE: the queue's table, for frames without their own. NULLHANDLE as the
// table removes it.
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
