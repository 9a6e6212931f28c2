#pragma once

#include "os/types.h"

constexpr ULONG PAG_READ = 0x0001;
constexpr ULONG PAG_WRITE = 0x0002;
constexpr ULONG PAG_COMMIT = 0x0010;
constexpr ULONG OBJ_GETTABLE = 0x0100;
constexpr ULONG OBJ_GIVEABLE = 0x0200;

// Blocks that one party fills and hands to another (the clipboard takes them over). Only
// unnamed, committed blocks exist here. Freeing wipes the block: it may have held a password.
APIRET DosAllocSharedMem(PPVOID block, PCSZ name, ULONG size, ULONG flags);
APIRET DosFreeMem(PVOID block);
// The size of a block given by DosAllocSharedMem; ERROR_INVALID_ADDRESS for anything else.
APIRET DosQueryMemSize(PVOID block, PULONG size);
