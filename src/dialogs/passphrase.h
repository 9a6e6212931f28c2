#pragma once

// The pass-phrase prompt (template 1400, " Enter Password"). Its caller runs it with
// WinDlgBox(HWND_DESKTOP, mainFrame, PassPhrasePrompt, NULLHANDLE, IDD_PASSPHRASE, fileName),
// fileName (a `const char*`, or null) naming the file above the field: 1 when the user
// confirmed, and PromptText then holds the text (possibly empty); 0 when the user cancelled,
// and PromptText keeps its earlier value.

#include "pm/win.h"

#include <string>

extern std::string PromptText;

// The prompt's dialog procedure. Enter (main keyboard or keypad) confirms, Escape cancels.
MRESULT PassPhrasePrompt(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The application's two questions for a pass phrase, each for the named file: a new one, to
// encipher the file with (an empty one saves it plain), and the one a file was enciphered
// with. True when the user confirmed, and `passPhrase` then holds the text; false on Cancel,
// and `passPhrase` is untouched. PromptText keeps no copy.
bool AskNewPassPhrase(HWND owner, const std::string& fileName, std::string& passPhrase);
bool AskPassPhrase(HWND owner, const std::string& fileName, std::string& passPhrase);
