#include "dialogs/securitysettings.h"

#include "pm/controls.h"
#include "pm/dialogs.h"
#include "resources/dialog_ids.h"

std::int32_t SettingsClipboardSeconds = 10;
std::int32_t SettingsLockMinutes = 5;
std::int32_t SettingsLockWithScreen = 1;

namespace {

constexpr LONG kMostSeconds = 3600;
constexpr LONG kMostMinutes = 1440;

void SetSpin(HWND dialog, ULONG id, LONG most, std::int32_t value) {
    WinSendDlgItemMsg(dialog, id, SPBM_SETLIMITS, MPFROMLONG(static_cast<ULONG>(most)),
                      MPFROMLONG(0));
    WinSendDlgItemMsg(dialog, id, SPBM_SETCURRENTVALUE, MPFROMLONG(static_cast<ULONG>(value)),
                      MPVOID);
}

std::int32_t SpinValue(HWND dialog, ULONG id) {
    LONG value = 0;
    WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(&value),
                      MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    return static_cast<std::int32_t>(value);
}

} // namespace

void OpenSecuritySettings(HWND dialog) {
    SetSpin(dialog, IDC_SETTINGS_CLIPBOARDSECONDS, kMostSeconds, SettingsClipboardSeconds);
    SetSpin(dialog, IDC_SETTINGS_LOCKMINUTES, kMostMinutes, SettingsLockMinutes);
    WinSendDlgItemMsg(dialog, IDC_SETTINGS_LOCKWITHSCREEN, BM_SETCHECK,
                      MPFROMSHORT(SettingsLockWithScreen != 0 ? 1 : 0), MPVOID);
}

void ConfirmSecuritySettings(HWND dialog) {
    SettingsClipboardSeconds = SpinValue(dialog, IDC_SETTINGS_CLIPBOARDSECONDS);
    SettingsLockMinutes = SpinValue(dialog, IDC_SETTINGS_LOCKMINUTES);
    SettingsLockWithScreen = static_cast<std::int32_t>(LONGFROMMR(
        WinSendDlgItemMsg(dialog, IDC_SETTINGS_LOCKWITHSCREEN, BM_QUERYCHECK, MPVOID, MPVOID)));
}
