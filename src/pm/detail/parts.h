#pragma once

// The notebook's and the container's inside, for the scripted user.

#include "pm/types.h"

namespace detail {

// The tab of the page, in the notebook's PM coordinates; false when it does not show.
bool NotebookTabRect(HWND notebook, ULONG pageId, RECTL* rect);

void RegisterNotebookClass();

} // namespace detail
