#pragma once

// The per-page column table turned into the container's nine detail columns. The table itself
// (ColumnSlot, ColumnTable) and how it is stored in and read from a data file are the schema
// module's (AppendPageStyle, ReadPageStyle); ContainerClass::SetupColumns and UpdateColumns
// apply it to a page.

#include "document_core/schema.h"
#include "pm/container.h"

// The table every new page starts from: slot i holds field i, every column shown. Filled by
// StartDocumentModel and never changed afterwards.
extern ColumnTable DefaultColumnTable;

// The document model's one-time start-up (before the main window is built): the default
// column table in its natural order; the document's message boxes have no owner.
void StartDocumentModel();

// The split bar's distance from the container's left edge; the left pane ends at the
// description column.
inline constexpr LONG kSplitBarPosition = 180;

// Writes the nine columns linked from `first` (along pNextFieldInfo) for the table and the
// password display mode: the icon, the description, then the field of each position, hidden
// when the position is not shown, read-only for the dates; the password column shows the mask
// read-only under "Hide" and is hidden under "NoDisp".
void DescribeColumns(PFIELDINFO first, const ColumnTable& table, LockState mode);

// The column of position `position` (1 to 9) among the nine linked from `first`, or null.
PFIELDINFO ColumnAt(PFIELDINFO first, std::int32_t position);
