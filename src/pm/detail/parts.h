#pragma once

// The notebook's and the container's inside, for the scripted user.

#include "pm/types.h"

struct RECORDCORE;
struct FIELDINFO;

namespace pm::detail {

// The cell of a container's record (column null: the record's own text, or the details view's
// first column), scrolled into view, in the container's PM coordinates; false when it does
// not show.
bool ContainerCellRect(HWND cnr, const RECORDCORE* record, const FIELDINFO* column, RECTL* rect);
// The title of a column in the details view, in the container's PM coordinates; false when
// it does not show.
bool ContainerTitleRect(HWND cnr, const FIELDINFO* column, RECTL* rect);

// The tab of the page, in the notebook's PM coordinates; false when it does not show.
bool NotebookTabRect(HWND notebook, ULONG pageId, RECTL* rect);

void RegisterNotebookClass();

} // namespace pm::detail
