#pragma once

// What the cell and the toolbar halves of the kit share, and nobody else.

#include "pm/win.h"

namespace layout::detail {

MRESULT GripProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SeparatorProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The frame class's own procedure: where a frame's messages go once the kit's data is gone.
MRESULT CallFrameClass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

} // namespace layout::detail
