#pragma once

// Handles, message parameters and the structures that the window-system calls exchange.
// Coordinates are pixels with the origin at the lower left of the window and y pointing up.

#include "os/types.h"

#include <cstdint>

// Every handle is an opaque 32-bit value; a stale or foreign one makes calls fail harmlessly.
using LHANDLE = ULONG;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HWND = LHANDLE;
using HPS = LHANDLE;
using HPOINTER = LHANDLE;
using HBITMAP = LHANDLE;
using HMODULE = LHANDLE;
using HSTR = LHANDLE;
using HENUM = LHANDLE;
using PHWND = HWND*;

constexpr LHANDLE NULLHANDLE = 0;

// The desktop (the screen) and the pseudo windows accepted where a window is expected.
constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

using ULONG_PTR = std::uintptr_t;

// Message parameters and results are pointer-sized, so records travel by address.
using MPARAM = void*;
using MRESULT = void*;
using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

constexpr MPARAM MPVOID = nullptr;

inline MPARAM MPFROMP(const void* p) {
    return const_cast<void*>(p);
}
inline MPARAM MPFROMHWND(HWND hwnd) {
    return reinterpret_cast<MPARAM>(static_cast<ULONG_PTR>(hwnd));
}
inline MPARAM MPFROMLONG(ULONG value) {
    return reinterpret_cast<MPARAM>(static_cast<ULONG_PTR>(value));
}
inline MPARAM MPFROMSHORT(USHORT value) {
    return MPFROMLONG(value);
}
inline MPARAM MPFROM2SHORT(USHORT low, USHORT high) {
    return MPFROMLONG(static_cast<ULONG>(low) | (static_cast<ULONG>(high) << 16));
}
inline MPARAM MPFROMCHAR(UCHAR value) {
    return MPFROMLONG(value);
}
inline MPARAM MPFROMSH2CH(USHORT low, UCHAR third, UCHAR fourth) {
    return MPFROMLONG(static_cast<ULONG>(low) | (static_cast<ULONG>(third) << 16) |
                      (static_cast<ULONG>(fourth) << 24));
}

inline PVOID PVOIDFROMMP(MPARAM mp) {
    return mp;
}
inline ULONG LONGFROMMP(MPARAM mp) {
    return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(mp));
}
inline HWND HWNDFROMMP(MPARAM mp) {
    return LONGFROMMP(mp);
}
inline USHORT SHORT1FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp));
}
inline USHORT SHORT2FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp) >> 16);
}
inline UCHAR CHAR1FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp));
}
inline UCHAR CHAR2FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 8);
}
inline UCHAR CHAR3FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 16);
}
inline UCHAR CHAR4FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp) >> 24);
}

inline MRESULT MRFROMP(const void* p) {
    return const_cast<void*>(p);
}
inline MRESULT MRFROMLONG(ULONG value) {
    return reinterpret_cast<MRESULT>(static_cast<ULONG_PTR>(value));
}
inline MRESULT MRFROMSHORT(USHORT value) {
    return MRFROMLONG(value);
}
inline MRESULT MRFROM2SHORT(USHORT low, USHORT high) {
    return MRFROMLONG(static_cast<ULONG>(low) | (static_cast<ULONG>(high) << 16));
}
inline PVOID PVOIDFROMMR(MRESULT mr) {
    return mr;
}
inline ULONG LONGFROMMR(MRESULT mr) {
    return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(mr));
}
inline USHORT SHORT1FROMMR(MRESULT mr) {
    return static_cast<USHORT>(LONGFROMMR(mr));
}
inline USHORT SHORT2FROMMR(MRESULT mr) {
    return static_cast<USHORT>(LONGFROMMR(mr) >> 16);
}

struct POINTL {
    LONG x;
    LONG y;
};
using PPOINTL = POINTL*;

// xRight and yTop lie just outside the rectangle.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
using PRECTL = RECTL*;

struct SIZEL {
    LONG cx;
    LONG cy;
};

// A window position: the window, where it goes and which of the fields apply (SWP_*).
struct SWP {
    ULONG fl;
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
    HWND hwndInsertBehind;
    HWND hwnd;
};
using PSWP = SWP*;

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
};
using PQMSG = QMSG*;

// What WinCreateWindow passes with WM_CREATE.
struct CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};

// WM_SETWINDOWPARAMS and WM_QUERYWINDOWPARAMS carry one of these by address.
struct WNDPARAMS {
    ULONG fsStatus; // WPM_*
    ULONG cchText;
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
};
constexpr ULONG WPM_TEXT = 0x0001;
constexpr ULONG WPM_CCHTEXT = 0x0002;
constexpr ULONG WPM_CTLDATA = 0x0004;
constexpr ULONG WPM_PRESPARAMS = 0x0008;
constexpr ULONG WPM_CBCTLDATA = 0x0010;
constexpr ULONG WPM_CBPRESPARAMS = 0x0020;

struct CLASSINFO {
    ULONG flClassStyle;
    PFNWP pfnWindowProc;
    ULONG cbWindowData;
};
