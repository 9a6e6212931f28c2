#pragma once

// The settings dialog (template 1420, "Corvane Mini Properties"): whether backups go to a
// folder of the user's choice, that folder, and the number of backup generations. Its caller
// runs it with WinDlgBox(HWND_DESKTOP, mainFrame, SettingsDialog, NULLHANDLE, IDD_SETTINGS,
// nullptr); the dialog shows the current settings, and after a result of 1 the three values
// below hold the user's choice for the caller to store. After Cancel (0) they mean nothing.

#include "pm/win.h"

#include <cstdint>

class CvDocumentOwnerClass;

// Where the dialog reads the current backup options as it opens: the page manager, which the
// shell sets here once it exists. The number of generations comes from BackupGenerations.
extern const CvDocumentOwnerClass* SettingsSource;

// "Use backup path": 0 when off.
extern std::int32_t SettingsUseFlag;
// The number of backup generations, 4 to 9.
extern std::int32_t SettingsGenerations;
// The backup folder, 4095 bytes and a terminating zero; allocated by InitializeDialogs.
extern char* SettingsPathBuffer;
// Days ahead the expiry warning looks, 0 (off) to 365; the dialog opens with
// ExpiryWarningDays.
extern std::int32_t SettingsExpiryDays;

// The dialog procedure. The check box enables the path field at once; a file or folder
// dropped on the field replaces its text.
MRESULT SettingsDialog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
