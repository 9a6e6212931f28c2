#pragma once

// Find: a bar under the pages (above the notebook's status line) with a field whose text
// narrows every page at once to the records that hold it in a searched field, letter case
// folded; a page's expiry filter keeps applying. The tabs show how many records each page
// shows ("Web (3)"). Enter or F3 goes to the next shown record, Shift+F3 to the one before,
// turning the page and selecting it; Escape empties the field, hides the bar and shows every
// record again. Nothing of it is saved, and nothing marks the document modified. What find
// holds (the folded text) lives while the text is in the field.

#include "pm/types.h"

class ContainerClass;
struct ContainerRecord;

// Ctrl+F and Page > Find: shows the bar and puts the focus in its field, its text selected.
void ShowFindBar();
// F3 and Shift+F3 (and Enter in the field): the next or previous shown record after the
// selected one of the shown page, through all pages and round; nothing without a text or a
// match.
void FindNextMatch(bool backwards);
// Escape in the field: empties it, hides the bar, shows every record again (expiry filters
// stay) and gives the focus back to the shown page's records.
void CloseFindBar();
bool FindBarShown();
// Applies the field's text again, after pages or records changed (an expiry filter turned on
// or off, a file opened).
void RefreshFind();
// Turns to the record's page and selects it; a record hidden by find or by its page's expiry
// filter is shown first (find closed, the filter turned off).
void RevealRecord(ContainerClass* page, ContainerRecord* record);
// The end of the application: lets go of the bar and of what find holds.
void ReleaseFind();
