#pragma once

// Windows: the anchor block and message queue, classes and procedures, creation, positions,
// the window tree, texts, window words, focus, capture, timers, pointers, presentation
// parameters, system values and rectangle tracking.
//
// All calls belong to the thread that called WinInitialize. A handle that is not, or no
// longer, valid makes a call fail (FALSE, 0 or NULLHANDLE) and change nothing.

#include "pm/messages.h"
#include "pm/types.h"

// --- anchor block and queue -------------------------------------------------------------

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
HAB WinQueryAnchorBlock(HWND hwnd);

// Waits (in the desktop's event loop, so input, painting and timers go on) until a message
// for hwndFilter (and its descendants; NULLHANDLE for all) within msgFirst..msgLast (0, 0
// for all) is there. FALSE when it is WM_QUIT.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);
constexpr ULONG PM_REMOVE = 0x0001;
constexpr ULONG PM_NOREMOVE = 0x0000;
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);
// Sends the message to its window. An exception a procedure raises stops here (and wherever
// Qt's events enter the procedures): the first of one handling is shown in an "Error Message"
// box and the program goes on.
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);
// A second exception within one handling ends the program with EXIT_FAILURE, after this (the
// application's chance to offer saving) has run once.
void SetFatalErrorHandler(void (*handler)());
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// Calls the window's procedure at once and returns its reply; 0 for a bad handle.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// --- classes and procedures -------------------------------------------------------------

constexpr ULONG CS_MOVENOTIFY = 0x00000001;
constexpr ULONG CS_SIZEREDRAW = 0x00000004;
constexpr ULONG CS_HITTEST = 0x00000008;
constexpr ULONG CS_PUBLIC = 0x00000010;
constexpr ULONG CS_FRAME = 0x00000020;
constexpr ULONG CS_CLIPCHILDREN = 0x20000000;
constexpr ULONG CS_CLIPSIBLINGS = 0x10000000;
constexpr ULONG CS_PARENTCLIP = 0x08000000;
constexpr ULONG CS_SAVEBITS = 0x04000000;
constexpr ULONG CS_SYNCPAINT = 0x02000000;

// cbWindowData bytes of window words; every 4 bytes form one pointer-sized slot, and every
// window has at least slot 0 (QWL_USER).
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                      ULONG cbWindowData);
BOOL WinQueryClassInfo(HAB hab, PCSZ pszClassName, CLASSINFO* pClassInfo);
LONG WinQueryClassName(HWND hwnd, LONG cchMax, PCH pch);

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Installs a procedure in front of the window's own and returns the one it replaces, which the
// new procedure calls for everything it does not handle.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);

// --- creation and the window tree -------------------------------------------------------

// Window styles; the low 16 bits belong to the class.
constexpr ULONG WS_VISIBLE = 0x80000000;
constexpr ULONG WS_DISABLED = 0x40000000;
constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
constexpr ULONG WS_PARENTCLIP = 0x08000000;
constexpr ULONG WS_SAVEBITS = 0x04000000;
constexpr ULONG WS_SYNCPAINT = 0x02000000;
constexpr ULONG WS_MINIMIZED = 0x01000000;
constexpr ULONG WS_MAXIMIZED = 0x00800000;
constexpr ULONG WS_ANIMATE = 0x00400000;
constexpr ULONG WS_GROUP = 0x00010000;
constexpr ULONG WS_TABSTOP = 0x00020000;
constexpr ULONG WS_MULTISELECT = 0x00040000;

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y,
                     LONG cx, LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id,
                     PVOID pCtlData, PVOID pPresParams);
// Sends WM_DESTROY to the window, then destroys its children the same way.
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);

constexpr LONG QW_NEXT = 0;
constexpr LONG QW_PREV = 1;
constexpr LONG QW_TOP = 2;
constexpr LONG QW_BOTTOM = 3;
constexpr LONG QW_OWNER = 4;
constexpr LONG QW_PARENT = 5;
constexpr LONG QW_NEXTTOP = 6;
constexpr LONG QW_PREVTOP = 7;
constexpr LONG QW_FRAMEOWNER = 8;
HWND WinQueryWindow(HWND hwnd, LONG cmd);
// The child of hwndParent with that id (the first in z-order from the top).
HWND WinWindowFromID(HWND hwndParent, ULONG id);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);
// The deepest visible window under a point given in hwnd's coordinates.
HWND WinWindowFromPoint(HWND hwnd, const POINTL* pptl, BOOL fChildren);

HENUM WinBeginEnumWindows(HWND hwnd);
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

// --- window words -----------------------------------------------------------------------

constexpr LONG QWL_USER = 0;
constexpr LONG QWS_ID = -1;
constexpr LONG QWL_STYLE = -2;
constexpr LONG QWP_PFNWP = -3;
constexpr LONG QWL_HMQ = -4;
constexpr LONG QWL_HWNDFOCUSSAVE = -5;

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);

// --- text -------------------------------------------------------------------------------

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// Copies at most cchBufferMax - 1 bytes and a terminating zero; gives the bytes copied.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// --- position, size, visibility ---------------------------------------------------------

constexpr ULONG SWP_SIZE = 0x0001;
constexpr ULONG SWP_MOVE = 0x0002;
constexpr ULONG SWP_ZORDER = 0x0004;
constexpr ULONG SWP_SHOW = 0x0008;
constexpr ULONG SWP_HIDE = 0x0010;
constexpr ULONG SWP_NOREDRAW = 0x0020;
constexpr ULONG SWP_NOADJUST = 0x0040;
constexpr ULONG SWP_ACTIVATE = 0x0080;
constexpr ULONG SWP_DEACTIVATE = 0x0100;
constexpr ULONG SWP_MINIMIZE = 0x0400;
constexpr ULONG SWP_MAXIMIZE = 0x0800;
constexpr ULONG SWP_RESTORE = 0x1000;
constexpr ULONG SWP_FOCUSACTIVATE = 0x2000;
constexpr ULONG SWP_FOCUSDEACTIVATE = 0x4000;

// Sends WM_ADJUSTWINDOWPOS first (unless SWP_NOADJUST), then applies what it left.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
// For HWND_DESKTOP: the origin and the size of the screen.
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinSetMultWindowPos(HAB hab, const SWP* pswp, ULONG cswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL pptl, LONG cwpt);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
// TRUE when the window and every window above it are shown.
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);

// --- focus, activation, capture ---------------------------------------------------------

BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);
// Every mouse message goes to hwnd until the capture is released (NULLHANDLE).
BOOL WinSetCapture(HWND hwndDesktop, HWND hwnd);
HWND WinQueryCapture(HWND hwndDesktop);

// --- timers -----------------------------------------------------------------------------

// WM_TIMER arrives through the queue, at most one pending per timer. Restarting a running
// timer sets its new interval. Without a window, a free id is chosen and given back.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// --- the user's presence ---------------------------------------------------------------

// The message clock now, in milliseconds (the time QMSG::time carries).
ULONG WinGetCurrentTime(HAB hab);
// The message clock at the user's last keyboard or mouse input to any window of the
// application (0 when there was none yet).
ULONG WinQueryInputTime(HAB hab);
// How many modal loops run now: dialogs, message boxes, the file dialog, popup menus and
// rectangle tracking.
ULONG WinQueryModalLoops(HAB hab);

// --- pointers ---------------------------------------------------------------------------

constexpr LONG SPTR_ARROW = 1;
constexpr LONG SPTR_TEXT = 2;
constexpr LONG SPTR_WAIT = 3;
constexpr LONG SPTR_SIZE = 4;
constexpr LONG SPTR_MOVE = 5;
constexpr LONG SPTR_SIZENWSE = 6;
constexpr LONG SPTR_SIZENESW = 7;
constexpr LONG SPTR_SIZEWE = 8;
constexpr LONG SPTR_SIZENS = 9;
constexpr LONG SPTR_APPICON = 10;
constexpr LONG SPTR_ICONINFORMATION = 11;
constexpr LONG SPTR_ICONQUESTION = 12;
constexpr LONG SPTR_ICONERROR = 13;
constexpr LONG SPTR_ICONWARNING = 14;
constexpr LONG SPTR_ILLEGAL = 18;
constexpr LONG SPTR_FILE = 19;
constexpr LONG SPTR_FOLDER = 20;
constexpr LONG SPTR_MULTFILE = 21;
constexpr LONG SPTR_PROGRAM = 22;

// The system's own pointers belong to the system: never destroy them.
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
// Shows the pointer over the window that receives the mouse now.
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);
HPOINTER WinQueryPointer(HWND hwndDesktop);
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);
BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);
// A pointer or icon resource of the application (hmod NULLHANDLE).
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
BOOL WinDestroyPointer(HPOINTER hptr);
// The icon of a file: the picture of an icon file, else the desktop's icon for that kind
// of file; NULLHANDLE when the file does not exist. With fPrivate FALSE the icon is shared:
// release it with WinFreeFileIcon only.
HPOINTER WinLoadFileIcon(PCSZ pszFileName, BOOL fPrivate);
BOOL WinFreeFileIcon(HPOINTER hptr);

// --- presentation parameters ------------------------------------------------------------

constexpr ULONG PP_FOREGROUNDCOLOR = 1;      // 4-byte RGB, or a negative SYSCLR_* index
constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2; // 4-byte CLR_* index
constexpr ULONG PP_BACKGROUNDCOLOR = 3;
constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
constexpr ULONG PP_BORDERCOLOR = 13;
constexpr ULONG PP_FONTNAMESIZE = 15; // zero-terminated "points.face[.attribute]"
constexpr ULONG PP_USER = 0x8000;

constexpr ULONG QPF_NOINHERIT = 0x0001;
constexpr ULONG QPF_ID1COLORINDEX = 0x0002;
constexpr ULONG QPF_ID2COLORINDEX = 0x0004;
constexpr ULONG QPF_PURERGBCOLOR = 0x0008;

// Sends WM_PRESPARAMCHANGED, whose default processing shows the new value.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
// Looks for id1, then id2, in the window and then its parents (unless QPF_NOINHERIT);
// gives the bytes copied and the id found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                        ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// --- system values ----------------------------------------------------------------------

constexpr LONG SV_CXSCREEN = 20;
constexpr LONG SV_CYSCREEN = 21;
constexpr LONG SV_CXVSCROLL = 22;
constexpr LONG SV_CYHSCROLL = 23;
constexpr LONG SV_CYTITLEBAR = 30;
constexpr LONG SV_CXBORDER = 31;
constexpr LONG SV_CYBORDER = 32;
constexpr LONG SV_CXDLGFRAME = 33;
constexpr LONG SV_CYDLGFRAME = 34;
constexpr LONG SV_CXSIZEBORDER = 35;
constexpr LONG SV_CYSIZEBORDER = 36;
constexpr LONG SV_CYMENU = 37;
constexpr LONG SV_CXICON = 38;
constexpr LONG SV_CYICON = 39;
constexpr LONG SV_CXPOINTER = 40;
constexpr LONG SV_CYPOINTER = 41;
constexpr LONG SV_CXDBLCLK = 42;
constexpr LONG SV_CYDBLCLK = 43;
constexpr LONG SV_DBLCLKTIME = 44;
constexpr LONG SV_CMOUSEBUTTONS = 45;
constexpr LONG SV_CXFULLSCREEN = 46;
constexpr LONG SV_CYFULLSCREEN = 47;
constexpr LONG SV_CXMINMAXBUTTON = 48;
constexpr LONG SV_CYMINMAXBUTTON = 49;

// Title bars, system menus and min/max buttons of top-level frames are the desktop window
// manager's and lie outside the frame's rectangle, so SV_CYTITLEBAR and SV_CXMINMAXBUTTON
// are 0. The border values are those that frames without the window manager's decoration
// draw themselves (FS_BORDER, FS_DLGBORDER, FS_SIZEBORDER).
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);
constexpr ULONG WA_WARNING = 0;
constexpr ULONG WA_NOTE = 1;
constexpr ULONG WA_ERROR = 2;

// --- rectangle tracking -----------------------------------------------------------------

constexpr ULONG TF_LEFT = 0x0001;
constexpr ULONG TF_TOP = 0x0002;
constexpr ULONG TF_RIGHT = 0x0004;
constexpr ULONG TF_BOTTOM = 0x0008;
constexpr ULONG TF_MOVE = 0x000F;
constexpr ULONG TF_SETPOINTERPOS = 0x0010;
constexpr ULONG TF_GRID = 0x0020;
constexpr ULONG TF_STANDARD = 0x0040;
constexpr ULONG TF_ALLINBOUNDARY = 0x0080;
constexpr ULONG TF_VALIDATETRACKRECT = 0x0100;
constexpr ULONG TF_PARTINBOUNDARY = 0x0200;

struct TRACKINFO {
    LONG cxBorder;
    LONG cyBorder;
    LONG cxGrid;
    LONG cyGrid;
    LONG cxKeyboard;
    LONG cyKeyboard;
    RECTL rclTrack; // in, and out when tracking ends with TRUE
    RECTL rclBoundary;
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs; // TF_*
};
using PTRACKINFO = TRACKINFO*;

// Runs a modal loop in which the rectangle (in hwnd's coordinates) follows the pointer while
// the first button is held, or the arrow keys by the keyboard steps. Releasing the button or
// Enter ends with TRUE and the new rectangle; Escape ends with FALSE and leaves it.
BOOL WinTrackRect(HWND hwnd, HPS hps, PTRACKINFO pti);
