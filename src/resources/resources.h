#pragma once

// Fills the window system's resource registry with everything the application uses: the
// pictures, the string and message tables, the menus, the accelerator tables and the dialog
// templates. Called once at start-up (and by tests) before any window is created.
void RegisterApplicationResources();
