#pragma once

#include "os/types.h"

// Commands of our own, beyond the menu bar's first ones.
constexpr USHORT IDM_UNDO = 5520; // Record > Undo, Ctrl+Z
constexpr USHORT IDM_REDO = 5521; // Record > Redo, Ctrl+Shift+Z
