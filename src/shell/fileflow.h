#pragma once

// The open and save flows of the file commands and the pieces they share.

#include "pm/types.h"

#include <string>

// Runs the file dialog (the one dialog serves for opening and saving) with "*.crp;*.xml" as
// its filter; `name` becomes what it gave. False when nothing was chosen: Cancel, or OK with
// nothing but the filter in the name field.
bool ChooseFileName(std::string& name, HWND owner);
