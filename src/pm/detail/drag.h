#pragma once

#include "pm/drag.h"

#include <string>
#include <vector>

namespace pm::detail {

// Drag information for files given by full name, dropped at a desktop point.
PDRAGINFO CreateFileDrag(const std::vector<std::string>& files, LONG x, LONG y);
// Ends the drag: the information and its strings are released.
void EndDrag(PDRAGINFO info);

} // namespace pm::detail
