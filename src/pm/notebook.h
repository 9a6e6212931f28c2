#pragma once

// The notebook: pages with a tab each, one page on top, and under the page a status line
// that shows the top page's status text. A page is known by its page id, which BKM_INSERTPAGE
// gives and which stays valid, whatever happens to other pages, until the page is deleted.
// The application gives each page a window (a child of the notebook, which places it, shows
// it while its page is on top and hides it otherwise). Turning pages, by the user's click on
// a tab, Ctrl or Alt with Page Up or Page Down, or BKM_TURNTOPAGE, tells the owner
// BKN_PAGESELECTEDPENDING (which may refuse by setting ulPageIdNew to 0), then
// BKN_PAGESELECTED.

#include "pm/win.h"

inline constexpr PCSZ WC_NOTEBOOK = "#N40";

// Notebook styles. The tabs stand on the side given (the top when none is).
constexpr ULONG BKS_BACKPAGESBR = 0x0001;
constexpr ULONG BKS_BACKPAGESBL = 0x0002;
constexpr ULONG BKS_BACKPAGESTR = 0x0004;
constexpr ULONG BKS_BACKPAGESTL = 0x0008;
constexpr ULONG BKS_MAJORTABRIGHT = 0x0010;
constexpr ULONG BKS_MAJORTABLEFT = 0x0020;
constexpr ULONG BKS_MAJORTABTOP = 0x0040;
constexpr ULONG BKS_MAJORTABBOTTOM = 0x0080;
constexpr ULONG BKS_SQUARETABS = 0x0000;
constexpr ULONG BKS_ROUNDEDTABS = 0x0100;
constexpr ULONG BKS_POLYGONTABS = 0x0200;
constexpr ULONG BKS_SOLIDBIND = 0x0000;
constexpr ULONG BKS_SPIRALBIND = 0x0400;
constexpr ULONG BKS_TABBEDDIALOG = 0x0800; // tabs over the page, no back pages
constexpr ULONG BKS_STATUSTEXTLEFT = 0x0000;
constexpr ULONG BKS_STATUSTEXTRIGHT = 0x1000;
constexpr ULONG BKS_STATUSTEXTCENTER = 0x2000;
constexpr ULONG BKS_TABTEXTLEFT = 0x0000;
constexpr ULONG BKS_TABTEXTRIGHT = 0x4000;
constexpr ULONG BKS_TABTEXTCENTER = 0x8000;

// Page attributes (the low half of BKM_INSERTPAGE's second parameter).
constexpr USHORT BKA_STATUSTEXTON = 0x0001; // the page shows a status line
constexpr USHORT BKA_MAJOR = 0x0040;
constexpr USHORT BKA_MINOR = 0x0080;
constexpr USHORT BKA_AUTOPAGESIZE = 0x0100; // the page's window is sized to the page
// Orders (the high half of BKM_INSERTPAGE's and the low half of BKM_QUERYPAGEID's second
// parameter), relative to the page whose id is the first parameter where it matters.
constexpr USHORT BKA_LAST = 0x0002;
constexpr USHORT BKA_FIRST = 0x0004;
constexpr USHORT BKA_NEXT = 0x0008;
constexpr USHORT BKA_PREV = 0x0010;
constexpr USHORT BKA_TOP = 0x0020;
// What BKM_DELETEPAGE deletes.
constexpr USHORT BKA_SINGLE = 0x0001;
constexpr USHORT BKA_TAB = 0x0002; // the page and the pages after it up to the next major tab
constexpr USHORT BKA_ALL = 0x0004;

// Replies that are no page id.
constexpr ULONG BOOKERR_INVALID_PARAMETERS = 0xFFFFFFFF;

// Gives the new page's id, or 0.
constexpr ULONG BKM_INSERTPAGE = 0x0680; // mp1 reference page id, mp2 (BKA_ attributes, order)
// Deletes the page (or the pages) and gives TRUE. A deleted page's window is hidden and left
// to the application (BKN_PAGEDELETED names it): destroy it when it is no longer needed.
constexpr ULONG BKM_DELETEPAGE = 0x0681;        // mp1 page id, mp2 BKA_SINGLE, BKA_TAB or BKA_ALL
constexpr ULONG BKM_TURNTOPAGE = 0x0682;        // mp1 page id
constexpr ULONG BKM_QUERYPAGEID = 0x0683;       // mp1 reference page id, mp2 (order, BKA_MAJOR...)
constexpr ULONG BKM_QUERYPAGECOUNT = 0x0684;    // every page
constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0685; // mp1 page id, mp2 the window
constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x0686;
constexpr ULONG BKM_SETTABTEXT = 0x0687;          // mp1 page id, mp2 text (copied)
constexpr ULONG BKM_QUERYTABTEXT = 0x0688;        // mp1 page id, mp2 BOOKTEXT*; length
constexpr ULONG BKM_SETSTATUSLINETEXT = 0x0689;   // mp1 page id, mp2 text (copied)
constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x068A; // mp1 page id, mp2 BOOKTEXT*; length
constexpr ULONG BKM_SETPAGEDATA = 0x068B;         // mp1 page id, mp2 the application's value
constexpr ULONG BKM_QUERYPAGEDATA = 0x068C;
constexpr ULONG BKM_QUERYPAGESTYLE = 0x068D; // the page's BKA_ attributes
// A window of the application's shown under every page, above the status line, at its own
// height (a find bar), or none: mp1 the window (made a child of the notebook), NULLHANDLE to
// hide the one shown. Not a message of the original notebook.
constexpr ULONG BKM_SETFOOTERWINDOW = 0x0690;

struct BOOKTEXT {
    PSZ pString; // receives at most textLen - 1 bytes and a zero
    ULONG textLen;
};

// Notifications (WM_CONTROL) to the owner.
constexpr USHORT BKN_PAGESELECTED = 130;
constexpr USHORT BKN_PAGESELECTEDPENDING = 131;
constexpr USHORT BKN_PAGEDELETED = 132;
constexpr USHORT BKN_NEWPAGESIZE = 133;

struct PAGESELECTNOTIFY {
    HWND hwndBook;
    ULONG ulPageIdCur;
    ULONG ulPageIdNew;
};

struct DELETENOTIFY {
    HWND hwndBook;
    HWND hwndPage;
    ULONG ulAppPageData;
};
