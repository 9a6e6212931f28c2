#pragma once

// The static descriptions the main window, its pages and its toolbar are built from.

#include "layout/cell.h"
#include "layout/toolbar.h"

// The main frame (menu, accelerators and icon of resource 100) holding the notebook, id 1004.
extern const CellDef MainLayout;
// One notebook page: a window without frame controls holding the record container, id 1009.
extern const CellDef PageLayout;
// The main window's toolbar: attached at the top of the main frame's cell.
extern const ToolbarDef ToolbarLayout;
