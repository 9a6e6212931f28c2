#pragma once

#include "pm/drag.h"

#include <string>

// The full name of the first item dropped on a window: called from a DM_DROP handler with the
// handler's window and the message's two parameters. Tells the source the item was taken.
// Empty when the drop carries no item.
std::string GetDroppedFileName(HWND hwnd, PDRAGINFO dragInfo, MPARAM mp2);
