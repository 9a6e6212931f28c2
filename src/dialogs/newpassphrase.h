#pragma once

// The prompt for a pass phrase that is to be set (template 5500, " New Password"): typed
// twice, so that one typo cannot lock the user out of the file. Its caller runs it with
// WinDlgBox(HWND_DESKTOP, mainFrame, NewPassPhrasePrompt, NULLHANDLE, IDD_NEWPASSPHRASE,
// fileName), where fileName (a `const char*`) is the file the pass phrase is for: 1 when the
// user confirmed, and PromptText then holds the pass phrase (empty only when the user
// confirmed that the file is to be saved unencrypted); 0 when the user cancelled, and
// PromptText keeps its earlier value.

#include "pm/win.h"

#include <string>

// What the prompt names: "Pass phrase for keys.crp".
std::string PassPhraseLabel(const char* fileName);

// The dialog procedure. Enter confirms; Escape cancels; two different texts are refused with
// a message and the dialog stays open; two empty ones for an encrypted file's name ask first
// whether the file is to be saved as plain XML under the ".xml" name.
MRESULT NewPassPhrasePrompt(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
