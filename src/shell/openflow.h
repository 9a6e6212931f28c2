#pragma once

// Opening a data file by its name, for every command that does (open, recent files, the
// command line).

#include <string>

// Opens the data file into this window's pages. Asks for the pass phrase when the file is
// encrypted: its name ends in ".crp", or it starts with the strong envelope's magic whatever
// its name; a file that is neither XML nor strong, under another name, is offered to be read
// as a legacy encrypted one (a backup generation of a ".crp" file, say). An empty pass phrase
// for a ".crp" name opens the ".xml" file beside it instead. False when nothing was opened:
// the user cancelled, or the reason has been shown; the document and its pages are then as
// they were.
bool OpenDataFile(const std::string& name);
