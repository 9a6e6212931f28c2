#pragma once

// The open and save flows of the file commands and the pieces they share.

#include "pm/types.h"

#include <string>

// Runs the file dialog (the one dialog serves for opening and saving) with "*.crp;*.xml" as
// its filter; `name` becomes what it gave. False when nothing was chosen: Cancel, or OK with
// nothing but the filter in the name field.
bool ChooseFileName(std::string& name, HWND owner);

// Whether a name ending in ".crp" (any letter case) is to be written encrypted: asks for a new
// pass phrase and sets the document's form and pass phrase. An empty confirmed pass phrase
// makes the name a ".xml" one in the same folder; Cancel changes nothing. (Opening asks in
// OpenDataFile, and changes the document only when the file was read.)
void PreparePassPhrase(std::string& name);

// The variable in whose value a second window gets the first one's place ("x y cx cy").
inline constexpr const char* kCascadeVariable = "CORVANE_CASCADE_FROM";

// The file commands of the main window.
void NewWindow();
void OpenFileCommand();
void SaveCommand();
void SaveAsCommand();
void ExportCommand();
void ImportCommand();
// Entry i (1 to 5) of the recent-files list.
void OpenRecentFile(int i);

// Save: the document's own file without a question; a document that has none yet goes the
// way of Save as. Save as: the file dialog, then the pass phrase for a ".crp" name, typed
// twice. Both give whether the content reached the disk.
bool SaveDocument();
bool SaveAsDocument();
// The close check: a modified document with records asks "Do you want to save this file?";
// Yes saves as Save does. False when the program must keep running (Cancel, or a save that
// did not happen).
bool ConfirmClose();
