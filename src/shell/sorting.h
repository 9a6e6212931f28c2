#pragma once

// Sorting a page by a column, from the sort menus or a click on the column's title: the same
// column again reverses the order; the column's title shows an arrow, and the sort menu a
// check mark, for the shown page.

#include "pm/types.h"

// Sorts the shown page by the field of a sort menu item (IDM_SORT_ICON to
// IDM_SORT_LAST_UPDATE); by the field it is already sorted by, in the other direction.
void SortShownPage(USHORT command);
// A click on the title of a column (a PFIELDINFO) of the shown page's container.
void ColumnTitleClicked(const void* column);
// The sort menu's check marks for the page the notebook now shows.
void ShowSortOfShownPage();
// Every page unsorted (the notebook goes, and a new one numbers its pages from 1 again).
void ForgetPageSorts();
