#pragma once

// The dialogs' module start-up, once before any dialog runs: allocates the exchange records'
// text buffers, computes the thirty-day step of the record dialog and makes "yyyy/mm/dd" the
// short date format with which every date is shown and parsed. Calling it again changes
// nothing.
void InitializeDialogs();
