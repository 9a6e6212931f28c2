#pragma once

#include "os/types.h"

// The commands: the ids of the menu bar's and the context menus' items, of the accelerator
// keys and of the toolbar buttons, which send them as WM_COMMAND. A toolbar button's bitmap
// and its hint in the string table have the button's id. The values are fixed: the resources,
// the hint strings and the settings file know them.

// The resources of the main window and its pages.
constexpr ULONG IDR_MAIN = 100;         // the menu bar and the accelerator table
constexpr ULONG IDR_RECORD_POPUP = 400; // a page's context menu over a record
constexpr ULONG IDR_PAGE_POPUP = 500;   // a page's context menu elsewhere
constexpr ULONG IDR_TOOLBAR = 1001;     // the toolbar's window id

// The menu bar. Items with a submenu carry no command of their own.
constexpr USHORT IDM_GAP = 4; // a blank gap in the bar, twice

constexpr USHORT IDM_FILE = 200;
constexpr USHORT IDM_NEW_WINDOW = 201;
constexpr USHORT IDM_OPEN = 204;
constexpr USHORT IDM_SAVE = 205;
constexpr USHORT IDM_SAVE_AS = 207;
constexpr USHORT IDM_IMPORT = 210;
constexpr USHORT IDM_EXPORT = 211;
constexpr USHORT IDM_RECENT = 249;       // the submenu of recent files
constexpr USHORT IDM_RECENT_NONE = 250;  // "~0.None", until the recent files replace it
constexpr USHORT IDM_RECENT_FIRST = 251; // recent file i (1 to 5) is IDM_RECENT_NONE + i
constexpr USHORT IDM_RECENT_LAST = 255;
constexpr USHORT IDM_EXIT = 264;

constexpr USHORT IDM_PAGE = 280;
constexpr USHORT IDM_PAGE_NEW = 281;
constexpr USHORT IDM_PAGE_DELETE = 282;
constexpr USHORT IDM_SHOW_EXPIRED = 262;
constexpr USHORT IDM_CONFIGURE_PAGE = 261;
constexpr USHORT IDM_SORT = 283; // the submenu; its keys in the order of the record's fields
constexpr USHORT IDM_SORT_ICON = 430;
constexpr USHORT IDM_SORT_DESCRIPTION = 431;
constexpr USHORT IDM_SORT_USER = 432;
constexpr USHORT IDM_SORT_URL = 433;
constexpr USHORT IDM_SORT_SERIAL = 434;
constexpr USHORT IDM_SORT_LAST_UPDATE = 435;

constexpr USHORT IDM_RECORD = 290;
constexpr USHORT IDM_RECORD_NEW = 291;
constexpr USHORT IDM_RECORD_DELETE = 292;
constexpr USHORT IDM_COPY_TO = 293; // the submenu of pages: page i is IDM_COPY_TO_FIRST + i
constexpr USHORT IDM_MOVE_TO = 295; // likewise, from IDM_MOVE_TO_FIRST
constexpr USHORT IDM_COPY_TO_FIRST = 3000;
constexpr USHORT IDM_COPY_TO_LAST = 3099;
constexpr USHORT IDM_MOVE_TO_FIRST = 4000;
constexpr USHORT IDM_MOVE_TO_LAST = 4099;
constexpr USHORT IDM_CLIPBOARD = 436; // the submenu of fields to copy
constexpr USHORT IDM_COPY_PASSWORD = 437;
constexpr USHORT IDM_COPY_USER = 438;
constexpr USHORT IDM_COPY_SERIAL = 439;
constexpr USHORT IDM_COPY_MEMO = 440;
constexpr USHORT IDM_COPY_URL = 441;
constexpr USHORT IDM_CONFIGURE_RECORD = 260;
constexpr USHORT IDM_UNDO = 5520; // Ctrl+Z
constexpr USHORT IDM_REDO = 5521; // Ctrl+Shift+Z

constexpr USHORT IDM_VIEW = 270;
constexpr USHORT IDM_VIEW_ICON = 271;
constexpr USHORT IDM_VIEW_DETAIL = 272;
constexpr USHORT IDM_VIEW_MINI_ICON = 273; // no menu item; the command is understood

constexpr USHORT IDM_OPTION = 220;
constexpr USHORT IDM_SETTINGS = 221;
constexpr USHORT IDM_USE_DESCRIPTION = 223; // the submenu "Use page description in menus"
constexpr USHORT IDM_USE_DESCRIPTION_YES = 224;
constexpr USHORT IDM_USE_DESCRIPTION_NO = 225;
constexpr USHORT IDM_CHECK_PASSWORDS = 5205;
constexpr USHORT IDM_LOCK = 5100; // also Ctrl+L and a toolbar button

// Find: Page > Find and Ctrl+F, F3 and Shift+F3.
constexpr USHORT IDM_FIND = 5201;
constexpr USHORT IDM_FIND_NEXT = 5202;
constexpr USHORT IDM_FIND_PREVIOUS = 5203;

// Toolbar buttons without a menu item.
constexpr USHORT IDM_EXECUTE_PROGRAM = 263;
constexpr USHORT IDM_PASSWORD_DISPLAY = 266; // the next password display mode
// Its bitmap for each mode: IDM_PASSWORD_DISPLAY while passwords are shown, then these.
constexpr ULONG IDB_PASSWORDS_HIDDEN = 265;
constexpr ULONG IDB_PASSWORDS_NOT_SHOWN = 267;
// A bitmap and a hint that no button uses.
constexpr ULONG IDB_OPEN_ENCRYPTED = 203;

// Posted when a file has been opened.
constexpr USHORT IDM_EXPIRY_WARNING = 5204;

// The context menus' items, which the page window passes on as the commands above.
constexpr USHORT IDM_POPUP_NEW_RECORD = 401;        // as IDM_RECORD_NEW
constexpr USHORT IDM_POPUP_DELETE_RECORD = 402;     // as IDM_RECORD_DELETE
constexpr USHORT IDM_POPUP_RECORD_PROPERTIES = 403; // as IDM_CONFIGURE_RECORD
constexpr USHORT IDM_POPUP_SORT = 404;              // the submenu
// The sort keys in IDM_SORT_ICON's order, and the copies in IDM_COPY_PASSWORD's.
constexpr USHORT IDM_POPUP_SORT_ICON = 470;
constexpr USHORT IDM_POPUP_SORT_DESCRIPTION = 471;
constexpr USHORT IDM_POPUP_SORT_USER = 472;
constexpr USHORT IDM_POPUP_SORT_URL = 473;
constexpr USHORT IDM_POPUP_SORT_SERIAL = 474;
constexpr USHORT IDM_POPUP_SORT_LAST_UPDATE = 475;
constexpr USHORT IDM_POPUP_CLIPBOARD = 460; // the submenu
constexpr USHORT IDM_POPUP_COPY_PASSWORD = 461;
constexpr USHORT IDM_POPUP_COPY_USER = 462;
constexpr USHORT IDM_POPUP_COPY_SERIAL = 463;
constexpr USHORT IDM_POPUP_COPY_MEMO = 464;
constexpr USHORT IDM_POPUP_COPY_URL = 465; // no item carries it; passed on all the same
