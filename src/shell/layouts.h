#pragma once

// The static descriptions the main window and its pages are built from. They name the shell's
// client procedures, so they live here; the toolbar's is in src/toolbarlayout.

#include "layout/cell.h"

// The main frame (menu, accelerators and icon of resource 100) holding the notebook, id 1004.
extern const CellDef MainLayout;
// One notebook page: a window without frame controls holding the record container, id 1009.
extern const CellDef PageLayout;
