#pragma once

// The password generator (template 5210, "Generate Password"), opened by the record dialog's
// "Generate..." button: length, kinds of character, look-alikes, or a passphrase of words
// from the shipped word list; the strength in bits as the options change. OK hands the
// password to the caller. The options chosen last are kept for the next opening (not saved).

#include "pm/win.h"

#include <string>

// Runs the dialog owned by `owner`; true on OK, with the password in `password` (the caller
// wipes it when done).
bool RunPasswordGenerator(HWND owner, std::string& password);
// Runs it and, on OK, puts the password into the dialog's field `fieldId`.
void GenerateIntoField(HWND dialog, ULONG fieldId);
// The next opening starts from the default options again (the application ends).
void ForgetGeneratorOptions();

MRESULT GeneratorDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
