#pragma once

// The static description the main window's toolbar is built from.

#include "layout/toolbar.h"

// Attached at the top of the main frame's cell.
extern const ToolbarDef ToolbarLayout;
