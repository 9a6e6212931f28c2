#pragma once

// Import and Export of the files of other password keepers (CSV, KeePass 2 XML, Bitwarden
// JSON), beside our own data files, which the open and save flows handle.

#include "pm/types.h"

#include <string>

// The file dialog of Import, in `folder` (a path ending in "/", or empty for the current
// one), offering the formats it reads as filters. False when nothing was chosen.
bool ChooseImportFileName(std::string& name, HWND owner, const std::string& folder = {});
// Imports a file that is not one of our data files, found by its content: its pages after the
// existing ones, then a summary; or tells why it cannot be imported, and changes nothing.
// True when it took the file; false for our data files (and enciphered ones), which Import
// reads itself.
bool ImportOtherFormat(const std::string& name);

enum class ExportChoice { Cancelled, DataFile, Csv, KeePassXml };
// The file dialog of Export, a saving one in `folder`, offering the formats it writes as
// filters: what was chosen.
ExportChoice ChooseExportFileName(std::string& name, HWND owner, const std::string& folder = {});
// The format for a name and the filter the user left selected (one of the file dialog's
// type list, or null): a CSV or KeePass filter chooses its format, any other a name ending
// in ".csv" CSV and the rest our data file.
ExportChoice ExportChoiceFor(const std::string& name, const char* type);
// Writes every page as CSV or KeePass 2 XML, after warning that every password goes into the
// file in clear text and asking before an existing file is replaced. The document (name,
// form, modified flag) does not change.
void ExportOtherFormat(std::string name, ExportChoice format);
