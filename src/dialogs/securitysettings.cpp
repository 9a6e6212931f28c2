/*
 * Carries the three security settings between plain globals and the controls of the settings
 * dialog. OpenSecuritySettings shows what the globals hold and ConfirmSecuritySettings overwrites
 * all three from the controls, so without an OK they keep the values the caller set.
 */
#include "dialogs/securitysettings.h"

#include "dialogs/shared.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "resources/dialog_ids.h"

std::int32_t SettingsClipboardSeconds = 10;
std::int32_t SettingsLockMinutes = 5;
std::int32_t SettingsLockWithScreen = 1;

namespace {

// One hour in seconds; the limit below is one day in minutes. Both spin buttons start at 0, so
// that value can be chosen too.
constexpr LONG kMostSeconds = 3600;
constexpr LONG kMostMinutes = 1440;

} // namespace

void OpenSecuritySettings(HWND dialog) {
    dialogs::detail::SetSpinButton(dialog, IDC_SETTINGS_CLIPBOARDSECONDS, 0, kMostSeconds,
                                   SettingsClipboardSeconds);
    dialogs::detail::SetSpinButton(dialog, IDC_SETTINGS_LOCKMINUTES, 0, kMostMinutes,
                                   SettingsLockMinutes);
    WinSendDlgItemMsg(dialog, IDC_SETTINGS_LOCKWITHSCREEN, BM_SETCHECK,
                      MPFROMSHORT(SettingsLockWithScreen != 0 ? 1 : 0), MPVOID);
}

void ConfirmSecuritySettings(HWND dialog) {
    SettingsClipboardSeconds = static_cast<std::int32_t>(
        dialogs::detail::SpinButtonValue(dialog, IDC_SETTINGS_CLIPBOARDSECONDS));
    SettingsLockMinutes = static_cast<std::int32_t>(
        dialogs::detail::SpinButtonValue(dialog, IDC_SETTINGS_LOCKMINUTES));
    SettingsLockWithScreen = static_cast<std::int32_t>(LONGFROMMR(
        WinSendDlgItemMsg(dialog, IDC_SETTINGS_LOCKWITHSCREEN, BM_QUERYCHECK, MPVOID, MPVOID)));
}
