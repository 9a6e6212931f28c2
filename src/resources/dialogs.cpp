#include "pm/controls.h"
#include "pm/gpi.h"
#include "pm/resources.h"
#include "resources/dialog_ids.h"
#include "resources/parts.h"
#include "resources/tool_ids.h"

namespace {

constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE;
constexpr ULONG kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kPush = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kGroup = SS_GROUPBOX | WS_VISIBLE;
constexpr ULONG kIcon = SS_ICON | WS_VISIBLE;
constexpr ULONG kDateSpin =
    SPBS_NUMERICONLY | SPBS_JUSTRIGHT | SPBS_MASTER | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kBitmapButton = BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kNumberSpin =
    SPBS_NUMERICONLY | SPBS_JUSTRIGHT | SPBS_MASTER | WS_TABSTOP | WS_VISIBLE;

constexpr DialogItem kPageItems[] = {
    {0, WC_STATIC, "~Page Name", kLabel | DT_MNEMONIC, 4, 182, 60, 10},
    {IDC_PAGE_NAME, WC_ENTRYFIELD, "", kEntry, 78, 182, 94, 10},
    {0, WC_STATIC, "Application", kLabel, 5, 164, 60, 9},
    {IDC_PAGE_DROPAREA, WC_STATIC, "Drop .exe file here", kGroup, 80, 140, 92, 35},
    {IDC_PAGE_ICON, WC_STATIC, "#100", kIcon, 103, 144, 46, 32},
    {0, WC_STATIC, "Page description", kLabel, 4, 125, 60, 10},
    {IDC_PAGE_DESCRIPTION, WC_ENTRYFIELD, "", kEntry, 78, 125, 94, 10},
    {IDC_PAGE_COLUMNS, WC_LISTBOX, "", LS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE, 37, 42, 123, 65},
    {IDC_PAGE_UP, WC_BUTTON, "#1105", kBitmapButton, 48, 25, 16, 16},
    {IDC_PAGE_SHOWHIDE, WC_BUTTON, "#1106", kBitmapButton, 88, 25, 16, 16},
    {IDC_PAGE_DOWN, WC_BUTTON, "#1107", kBitmapButton, 128, 25, 16, 16},
    {IDC_PAGE_COLUMNGROUP, WC_STATIC, "Column Order", kGroup, 24, 20, 148, 98},
    {DID_OK, WC_BUTTON, "~OK", kPush, 44, 3, 40, 14},
    {DID_CANCEL, WC_BUTTON, "~Cancel", kPush, 100, 3, 40, 14},
};
constexpr DialogTemplate kPageDialog = {
    IDD_PAGE, "Page Configuration", 0, FCF_TITLEBAR | FCF_DLGBORDER, 8, 8, 181, 200, kPageItems};

constexpr DialogItem kRecordItems[] = {
    {0, WC_STATIC, "To change icon, drop icon file on box.", kLabel | DT_WORDBREAK, 10, 178, 159,
     48},
    {IDC_RECORD_ICONGROUP, WC_STATIC, "Icon", kGroup, 178, 195, 60, 48},
    {IDC_RECORD_ICON, WC_STATIC, "#100", kIcon, 200, 210, 55, 40},
    {0, WC_STATIC, "Description", kLabel, 10, 180, 50, 9},
    {IDC_RECORD_DESCRIPTION, WC_ENTRYFIELD, "", kEntry, 64, 180, 172, 9},
    {0, WC_STATIC, "User", kLabel, 10, 160, 50, 9},
    {IDC_RECORD_USER, WC_ENTRYFIELD, "", kEntry, 64, 160, 172, 9},
    {0, WC_STATIC, "Password", kLabel, 10, 140, 50, 9},
    {IDC_RECORD_PASSWORD, WC_ENTRYFIELD, "", kEntry | ES_SECRET, 64, 140, 124, 9},
    {IDC_RECORD_GENERATE, WC_BUTTON, "~Generate...", kPush, 192, 138, 44, 13},
    {0, WC_STATIC, "Serial Number", kLabel, 10, 120, 50, 9},
    {IDC_RECORD_SERIAL, WC_ENTRYFIELD, "", kEntry, 64, 120, 172, 9},
    {0, WC_STATIC, "URL", kLabel, 10, 100, 50, 9},
    {IDC_RECORD_URL, WC_ENTRYFIELD, "", kEntry, 64, 100, 172, 9},
    {0, WC_STATIC, "Memo", kLabel, 10, 80, 50, 9},
    {IDC_RECORD_MEMO, WC_ENTRYFIELD, "", kEntry, 64, 80, 172, 9},
    {0, WC_STATIC, "Day", kLabel, 10, 50, 20, 9},
    {IDC_RECORD_DAY, WC_SPINBUTTON, "", kDateSpin, 30, 50, 40, 9},
    {0, WC_STATIC, "Month", kLabel, 70, 50, 30, 9},
    {IDC_RECORD_MONTH, WC_SPINBUTTON, "", kDateSpin, 100, 50, 40, 9},
    {0, WC_STATIC, "Year", kLabel, 145, 50, 30, 9},
    {IDC_RECORD_YEAR, WC_SPINBUTTON, "", kDateSpin, 170, 50, 40, 9},
    {IDC_RECORD_NOEXPIRY, WC_BUTTON, "No Expiry", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 16, 31,
     68, 11},
    {IDC_RECORD_TODAY, WC_BUTTON, "Today", kPush, 90, 30, 40, 12},
    {IDC_RECORD_PLUS30, WC_BUTTON, "+30 days", kPush, 140, 30, 40, 12},
    {IDC_RECORD_MINUS30, WC_BUTTON, "-30 days", kPush, 190, 30, 40, 12},
    {DID_OK, WC_BUTTON, "OK", kPush, 11, 7, 40, 13},
    {DID_CANCEL, WC_BUTTON, "Cancel", kPush, 69, 6, 40, 14},
    {IDC_RECORD_EXPIRYGROUP, WC_STATIC, "Expires on:", kGroup, 10, 25, 227, 50},
};
constexpr DialogTemplate kRecordDialog = {
    IDD_RECORD,  "Record Configuration", 0, FCF_TITLEBAR | FCF_DLGBORDER, 8, 8, 246, 250,
    kRecordItems};

// The pass phrase is never shown as typed.
constexpr DialogItem kPassPhraseItems[] = {
    {IDC_PASSPHRASE_ENTRY, WC_ENTRYFIELD, "", kEntry | ES_UNREADABLE, 10, 27, 99, 11},
    {DID_OK, WC_BUTTON, "OK", kPush, 11, 8, 40, 11},
    {DID_CANCEL, WC_BUTTON, "Cancel", kPush, 69, 8, 40, 11},
};
constexpr DialogTemplate kPassPhraseDialog = {
    IDD_PASSPHRASE,  " Enter Password", 0, FCF_TITLEBAR | FCF_SIZEBORDER, 28, 28, 128, 46,
    kPassPhraseItems};

constexpr DialogItem kSettingsItems[] = {
    {IDC_SETTINGS_PATH, WC_ENTRYFIELD, "Backup path", kEntry, 18, 69, 79, 10},
    {IDC_SETTINGS_USEPATH, WC_BUTTON, "Use backup path", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
     100, 69, 71, 10},
    {IDC_SETTINGS_GENERATIONS, WC_SPINBUTTON, "", SPBS_MASTER | WS_TABSTOP | WS_VISIBLE, 20, 34, 77,
     10},
    {IDC_SETTINGS_PATHGROUP, WC_STATIC, "Enter backup path or drop folder in field", kGroup, 10, 58,
     185, 35},
    {IDC_SETTINGS_GENERATIONSGROUP, WC_STATIC, "Backup generations (Max 9)", kGroup, 9, 30, 185,
     24},
    {DID_OK, WC_BUTTON, "OK", kPush, 10, 10, 40, 11},
    {DID_CANCEL, WC_BUTTON, "cancel", kPush, 61, 10, 40, 11},
    {IDC_SETTINGS_EXPIRYDAYS, WC_SPINBUTTON, "",
     SPBS_NUMERICONLY | SPBS_MASTER | WS_TABSTOP | WS_VISIBLE, 20, 101, 77, 10},
    {IDC_SETTINGS_EXPIRYGROUP, WC_STATIC, "Warn of expiring records (days ahead, 0 = off)", kGroup,
     9, 97, 185, 24},
    // Above the other options: how long secrets stay on the clipboard and on the screen.
    {IDC_SETTINGS_SECURITYGROUP, WC_STATIC, "Security (0: never)", kGroup, 9, 124, 185, 50},
    {0, WC_STATIC, "Clear clipboard after seconds", kLabel, 16, 153, 110, 9},
    {IDC_SETTINGS_CLIPBOARDSECONDS, WC_SPINBUTTON, "", kNumberSpin, 136, 153, 50, 10},
    {0, WC_STATIC, "Lock after idle minutes", kLabel, 16, 141, 110, 9},
    {IDC_SETTINGS_LOCKMINUTES, WC_SPINBUTTON, "", kNumberSpin, 136, 141, 50, 10},
    {IDC_SETTINGS_LOCKWITHSCREEN, WC_BUTTON, "Lock when the screen locks",
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 16, 128, 150, 10},
};
constexpr DialogTemplate kSettingsDialog = {IDD_SETTINGS,
                                            "Corvane Mini Properties",
                                            0,
                                            FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER,
                                            28,
                                            28,
                                            205,
                                            178,
                                            kSettingsItems};

} // namespace

void RegisterDialogResources() {
    RegisterDialogResource(kPageDialog);
    RegisterDialogResource(kRecordDialog);
    RegisterDialogResource(kPassPhraseDialog);
    RegisterDialogResource(kSettingsDialog);
}
