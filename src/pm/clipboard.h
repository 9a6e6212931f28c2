#pragma once

// The desktop's clipboard. Text (CF_TEXT) is a zero-terminated string in the process code
// page held in a block from DosAllocSharedMem, which the clipboard takes over. Text placed
// here is marked for clipboard managers as secret, so that they keep no history of it.

#include "pm/types.h"

constexpr ULONG CF_TEXT = 1;

constexpr ULONG CFI_OWNERFREE = 0x0001;
constexpr ULONG CFI_OWNERDISPLAY = 0x0002;
constexpr ULONG CFI_POINTER = 0x0400;
constexpr ULONG CFI_HANDLE = 0x0200;

BOOL WinOpenClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
// ulData is the address of the block (CFI_POINTER). FALSE, and the block stays the
// caller's, when the clipboard is not open or the block is not a shared block.
BOOL WinSetClipbrdData(HAB hab, ULONG_PTR ulData, ULONG fmt, ULONG rgfFmtInfo);
// The address of the clipboard's current text block, valid until the clipboard changes.
ULONG_PTR WinQueryClipbrdData(HAB hab, ULONG fmt);
// Hands what was set to the desktop.
BOOL WinCloseClipbrd(HAB hab);
