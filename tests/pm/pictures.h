#pragma once

#include "pm/types.h"

constexpr ULONG kRedBitmap = 501;  // 32 by 32, red
constexpr ULONG kBlueBitmap = 502; // 16 by 24, blue
constexpr ULONG kRedPointer = 601;

// Registers the pictures above, compiled in from tests/pm/data.
void RegisterTestPictures();
