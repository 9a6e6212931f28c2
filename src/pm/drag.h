#pragma once

// Direct manipulation: files dragged from the desktop's file manager (or delivered by the
// scripted user) arrive at the window under the pointer as DM_DRAGOVER, whose reply decides
// whether a drop is accepted, and DM_DROP. Both carry the drag information by address and
// the pointer position in desktop coordinates (x in the low half, y in the high half of the
// second parameter). Only the names of the items travel: nothing is moved or copied, so a
// drop never makes the source delete its files whatever operation the reply names.

#include "pm/win.h"

constexpr ULONG DM_DROP = 0x0700;      // mp1 DRAGINFO*, mp2 (x, y)
constexpr ULONG DM_DRAGOVER = 0x0701;  // mp1 DRAGINFO*, mp2 (x, y); reply (DOR_*, DO_*)
constexpr ULONG DM_DRAGLEAVE = 0x0702; // mp1 DRAGINFO*
constexpr ULONG DM_DROPHELP = 0x0703;
constexpr ULONG DM_ENDCONVERSATION = 0x0704; // mp1 item id, mp2 DMFL_*; sent to the source

constexpr USHORT DOR_NODROP = 0x0000;
constexpr USHORT DOR_DROP = 0x0001;
constexpr USHORT DOR_NODROPOP = 0x0002;
constexpr USHORT DOR_NEVERDROP = 0x0003;

constexpr USHORT DO_DEFAULT = 0xBFFE;
constexpr USHORT DO_UNKNOWN = 0xBFFF;
constexpr USHORT DO_COPY = 0x0010;
constexpr USHORT DO_MOVE = 0x0020;
constexpr USHORT DO_LINK = 0x0018;

constexpr ULONG DMFL_TARGETSUCCESSFUL = 0x0001;
constexpr ULONG DMFL_TARGETFAIL = 0x0002;

struct DRAGITEM {
    HWND hwndItem; // the source window, NULLHANDLE for another application
    ULONG ulItemID;
    HSTR hstrType;
    HSTR hstrRMF;
    HSTR hstrContainerName; // the folder, without a trailing "/" (except the root)
    HSTR hstrSourceName;    // the file's name in that folder
    HSTR hstrTargetName;
    SHORT cxOffset;
    SHORT cyOffset;
    USHORT fsControl;
    USHORT fsSupportedOps;
};
using PDRAGITEM = DRAGITEM*;

struct DRAGINFO {
    ULONG cbDraginfo;
    USHORT cbDragitem;
    USHORT usOperation; // DO_*
    HWND hwndSource;
    SHORT xDrop;
    SHORT yDrop;
    USHORT cditem;
};
using PDRAGINFO = DRAGINFO*;

// A target that uses the items gains access first and frees its access when done.
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG ulIndex);
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);
// Copies the string (at most cbBuffer - 1 bytes and a zero) and gives its length.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
ULONG DrgQueryStrNameLen(HSTR hstr);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
