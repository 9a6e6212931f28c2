#pragma once

// The static descriptions the main window and its toolbar are built from.

#include "layout/toolbar.h"

// The main window's toolbar: attached at the top of the main frame's cell.
extern const ToolbarDef ToolbarLayout;
