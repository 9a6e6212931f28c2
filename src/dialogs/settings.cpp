/*
 * Runs the settings dialog, which shows the current options and leaves the user's choice in
 * globals for the caller. Open reads the backup folder options from SettingsSource and the two
 * numbers from their application-wide values; Confirm fills the Settings variables from the
 * controls and dismisses with 1. The security group is handed to its own pair of functions at both
 * moments. SettingsPathBuffer must be allocated before the dialog runs.
 */
#include "dialogs/settings.h"

#include "dialogs/dropname.h"
#include "dialogs/securitysettings.h"
#include "dialogs/shared.h"
#include "document/owner.h"
#include "document_core/backup.h"
#include "document_core/expirywarning.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "resources/dialog_ids.h"
#include "resources/tool_ids.h"

#include <string>

std::int32_t SettingsUseFlag = 0;
std::int32_t SettingsGenerations = 0;
char* SettingsPathBuffer = nullptr;
std::int32_t SettingsExpiryDays = 0;
const CvDocumentOwnerClass* SettingsSource = nullptr;

namespace {

constexpr LONG kFewestGenerations = 4;
constexpr LONG kMostGenerations = 9;

// Without a source the dialog opens with the backup folder off and its field empty.
bool CurrentUseBackupPath() {
    return SettingsSource != nullptr && SettingsSource->UseBackupFolder();
}

std::string CurrentBackupPath() {
    return SettingsSource != nullptr ? SettingsSource->BackupFolder() : std::string();
}

void EnablePathField(HWND dialog) {
    WinEnableWindow(WinWindowFromID(dialog, IDC_SETTINGS_PATH), SettingsUseFlag != 0);
}

MRESULT PathFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case DM_DRAGOVER:
        return dialogs::detail::AcceptDrop();
    case DM_DROP: {
        const std::string name =
            GetDroppedFileName(hwnd, static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)), mp2);
        if (!name.empty()) {
            // The name passes through the buffer first, so the field gets at most 4095 bytes. On
            // OK, Confirm reads the field back into the same buffer.
            dialogs::detail::CopyToDialogBuffer(SettingsPathBuffer, name);
            WinSetWindowText(hwnd, SettingsPathBuffer);
        }
        return nullptr;
    }
    default:
        return dialogs::detail::DialogTargetPreviousProc(hwnd, msg, mp1, mp2);
    }
}

void Open(HWND dialog) {
    const HWND field = WinWindowFromID(dialog, IDC_SETTINGS_PATH);
    dialogs::detail::DialogTargetPreviousProc = WinSubclassWindow(field, PathFieldProc);
    // A folder path is longer than an entry field takes by default.
    WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(kDialogTextLimit), MPVOID);
    SettingsUseFlag = CurrentUseBackupPath() ? 1 : 0;
    WinSendDlgItemMsg(dialog, IDC_SETTINGS_USEPATH, BM_SETCHECK,
                      MPFROMSHORT(static_cast<USHORT>(SettingsUseFlag)), MPVOID);
    // A folder that is stored but not in use is not shown. The temporary string lives until the
    // call returns, long enough for c_str().
    if (SettingsUseFlag != 0) {
        WinSetWindowText(field, CurrentBackupPath().c_str());
    }
    dialogs::detail::SetSpinButton(dialog, IDC_SETTINGS_GENERATIONS, kFewestGenerations,
                                   kMostGenerations, BackupGenerations);
    dialogs::detail::SetSpinButton(dialog, IDC_SETTINGS_EXPIRYDAYS, 0, kMaxExpiryWarningDays,
                                   ExpiryWarningDays);
    // Relies on SettingsUseFlag as set above, so it has to follow that assignment.
    EnablePathField(dialog);
    OpenSecuritySettings(dialog);
}

void Confirm(HWND dialog) {
    // The check box itself decides here, not the running flag that WM_CONTROL switches to enable
    // the field.
    SettingsUseFlag = static_cast<std::int32_t>(
        LONGFROMMR(WinSendDlgItemMsg(dialog, IDC_SETTINGS_USEPATH, BM_QUERYCHECK, MPVOID, MPVOID)));
    SettingsGenerations = dialogs::detail::SpinButtonValue(dialog, IDC_SETTINGS_GENERATIONS);
    SettingsExpiryDays = dialogs::detail::SpinButtonValue(dialog, IDC_SETTINGS_EXPIRYDAYS);
    WinQueryDlgItemText(dialog, IDC_SETTINGS_PATH, kDialogBufferSize, SettingsPathBuffer);
    ConfirmSecuritySettings(dialog);
    WinDismissDlg(dialog, 1);
}

} // namespace

MRESULT SettingsDialog(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        Open(hwnd);
        return MRFROMLONG(FALSE);
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IDC_SETTINGS_USEPATH) {
            SettingsUseFlag = SettingsUseFlag == 0 ? 1 : 0;
            EnablePathField(hwnd);
        }
        return nullptr;
    case WM_COMMAND:
        // Any command other than OK closes the dialog as Cancel does, with 0.
        if (SHORT1FROMMP(mp1) == DID_OK) {
            Confirm(hwnd);
        } else {
            WinDismissDlg(hwnd, 0);
        }
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
