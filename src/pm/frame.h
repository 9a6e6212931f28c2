#pragma once

// Frame windows: a top-level window of the desktop (title bar, system menu, minimise and
// maximise buttons, sizing border and task-list entry come from the window manager), or a
// child frame inside another window. A frame lays out its frame controls (FID_MENU at the
// top, FID_CLIENT in the rest) by sending itself WM_QUERYFRAMECTLCOUNT and WM_FORMATFRAME,
// so a subclassed frame procedure can add and place controls of its own: it lets the
// previous procedure fill the SWP array, appends its own records and returns the new count.
// A frame reformats when its size changes and on WM_UPDATEFRAME.

#include "pm/win.h"

inline constexpr PCSZ WC_FRAME = "#F1";

// Frame creation flags.
constexpr ULONG FCF_TITLEBAR = 0x00000001;
constexpr ULONG FCF_SYSMENU = 0x00000002;
constexpr ULONG FCF_MENU = 0x00000004;
constexpr ULONG FCF_SIZEBORDER = 0x00000008;
constexpr ULONG FCF_MINBUTTON = 0x00000010;
constexpr ULONG FCF_MAXBUTTON = 0x00000020;
constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
constexpr ULONG FCF_VERTSCROLL = 0x00000040;
constexpr ULONG FCF_HORZSCROLL = 0x00000080;
constexpr ULONG FCF_DLGBORDER = 0x00000100;
constexpr ULONG FCF_BORDER = 0x00000200;
constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
constexpr ULONG FCF_TASKLIST = 0x00000800;
constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
constexpr ULONG FCF_ICON = 0x00004000;
constexpr ULONG FCF_ACCELTABLE = 0x00008000;
constexpr ULONG FCF_SYSMODAL = 0x00010000;
constexpr ULONG FCF_SCREENALIGN = 0x00020000;
constexpr ULONG FCF_MOUSEALIGN = 0x00040000;
constexpr ULONG FCF_AUTOICON = 0x40000000;
constexpr ULONG FCF_STANDARD = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX |
                               FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;

// Frame styles (class part of the frame's style, QWL_STYLE).
constexpr ULONG FS_ICON = 0x00000001;
constexpr ULONG FS_ACCELTABLE = 0x00000002;
constexpr ULONG FS_SHELLPOSITION = 0x00000004;
constexpr ULONG FS_TASKLIST = 0x00000008;
constexpr ULONG FS_NOBYTEALIGN = 0x00000010;
constexpr ULONG FS_NOMOVEWITHOWNER = 0x00000020;
constexpr ULONG FS_SYSMODAL = 0x00000040;
constexpr ULONG FS_DLGBORDER = 0x00000080;
constexpr ULONG FS_BORDER = 0x00000100;
constexpr ULONG FS_SCREENALIGN = 0x00000200;
constexpr ULONG FS_MOUSEALIGN = 0x00000400;
constexpr ULONG FS_SIZEBORDER = 0x00000800;
constexpr ULONG FS_AUTOICON = 0x00001000;
constexpr ULONG FS_STANDARD = FS_ICON | FS_ACCELTABLE | FS_SHELLPOSITION | FS_TASKLIST;

// Frame control ids.
constexpr ULONG FID_SYSMENU = 0x8002;
constexpr ULONG FID_TITLEBAR = 0x8003;
constexpr ULONG FID_MINMAX = 0x8004;
constexpr ULONG FID_MENU = 0x8005;
constexpr ULONG FID_VERTSCROLL = 0x8006;
constexpr ULONG FID_HORZSCROLL = 0x8007;
constexpr ULONG FID_CLIENT = 0x8008;

// The control data of a frame (WinCreateWindow of WC_FRAME).
struct FRAMECDATA {
    ULONG cb;
    ULONG flCreateFlags;
    HMODULE hmodResources;
    ULONG idResources;
};

// Creates the frame with id idResources, then (for FCF_ICON) its icon from pointer resource
// idResources, the other frame controls the flags ask for, and a client of pszClientClass
// (none when it is null or empty) with id FID_CLIENT, owned by the frame.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flClientStyle, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);

// The rectangle of a frame's client for a frame rectangle, or back (fClient FALSE).
BOOL WinCalcFrameRect(HWND hwndFrame, PRECTL prcl, BOOL fClient);
