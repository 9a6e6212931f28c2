/*
 * Lays out the program's five dialogs as constant tables and registers them. Each item gives its
 * id, window class, text, style, then x, y, width and height in dialog units; y grows upwards from
 * the bottom edge, so OK and Cancel have small y values and the top row the largest. The style
 * constants come first, then each item table is followed by the template that adds title, frame
 * and size. Items with id 0 are labels that share that id, so they cannot be addressed singly.
 */
#include "pm/controls.h"
#include "pm/gpi.h"
#include "pm/resources.h"
#include "resources/dialog_ids.h"
#include "resources/parts.h"
#include "resources/tool_ids.h"

namespace {

// Without DT_MNEMONIC a tilde in the text is drawn as it stands. A label that underlines a letter
// must add the flag, as "~Page Name" does.
constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_TOP | WS_VISIBLE;
// ES_AUTOSCROLL lets the text run past the visible width, so a field's width here does not limit
// what can be typed.
constexpr ULONG kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kPush = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// A frame only, with no WS_TABSTOP, so the Tab key passes it by. Where a box has an id of its own,
// code can find it, for instance as a drop area.
constexpr ULONG kGroup = SS_GROUPBOX | WS_VISIBLE;
// The text of such an item names a resource by number: "#100" is id 100, IDP_APPLICATION_ICON.
constexpr ULONG kIcon = SS_ICON | WS_VISIBLE;
// SPBS_MASTER gives each spin button its own field and arrows, so day, month and year work
// independently. The limits are not part of a template and have to be set on the running control.
constexpr ULONG kDateSpin =
    SPBS_NUMERICONLY | SPBS_JUSTRIGHT | SPBS_MASTER | WS_TABSTOP | WS_VISIBLE;
// BS_BITMAP makes the button's text name a bitmap. The page dialog's three use their own control
// ids: "#1105" belongs to IDC_PAGE_UP, so renumbering one means changing its text and its bitmap's
// id too.
constexpr ULONG kBitmapButton = BS_PUSHBUTTON | BS_BITMAP | WS_TABSTOP | WS_VISIBLE;
// The same flags as kDateSpin under a separate name. The spin buttons for backup generations and
// expiry days spell out their own styles and do not follow a change here.
constexpr ULONG kNumberSpin =
    SPBS_NUMERICONLY | SPBS_JUSTRIGHT | SPBS_MASTER | WS_TABSTOP | WS_VISIBLE;

// The program: dropped on the box or chosen with Browse, its path shown under the box.
constexpr DialogItem kPageItems[] = {
    {0, WC_STATIC, "~Page Name", kLabel | DT_MNEMONIC, 4, 207, 60, 10},
    {IDC_PAGE_NAME, WC_ENTRYFIELD, "", kEntry, 78, 207, 94, 10},
    {0, WC_STATIC, "Application", kLabel, 5, 189, 60, 9},
    {IDC_PAGE_BROWSE, WC_BUTTON, "~Browse...", kPush, 5, 166, 50, 13},
    {IDC_PAGE_DROPAREA, WC_STATIC, "Drop a program file here", kGroup, 62, 158, 110, 42},
    {IDC_PAGE_ICON, WC_STATIC, "#100", kIcon, 101, 161, 32, 24},
    {IDC_PAGE_PROGRAM, WC_STATIC, "", kLabel, 5, 146, 167, 9},
    {0, WC_STATIC, "Page description", kLabel, 4, 128, 60, 10},
    {IDC_PAGE_DESCRIPTION, WC_ENTRYFIELD, "", kEntry, 78, 128, 94, 10},
    {IDC_PAGE_COLUMNS, WC_LISTBOX, "", LS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE, 37, 42, 123, 65},
    {IDC_PAGE_UP, WC_BUTTON, "#1105", kBitmapButton, 48, 25, 16, 16},
    {IDC_PAGE_SHOWHIDE, WC_BUTTON, "#1106", kBitmapButton, 88, 25, 16, 16},
    {IDC_PAGE_DOWN, WC_BUTTON, "#1107", kBitmapButton, 128, 25, 16, 16},
    {IDC_PAGE_COLUMNGROUP, WC_STATIC, "Column Order", kGroup, 24, 20, 148, 98},
    {DID_OK, WC_BUTTON, "~OK", kPush, 44, 3, 40, 14},
    {DID_CANCEL, WC_BUTTON, "~Cancel", kPush, 100, 3, 40, 14},
};
// The height must cover the topmost item: the page name ends at 207 + 10 = 217 of 225. The icon is
// centred in its drop box, 101 + 16 and 62 + 55 both being 117; move them together.
constexpr DialogTemplate kPageDialog = {
    IDD_PAGE, "Page Configuration", 0, FCF_TITLEBAR | FCF_DLGBORDER, 8, 8, 181, 225, kPageItems};

// Two rows of fields under the icon; the memo takes several lines; the date's labels keep
// their distance from the spin buttons they name.
constexpr DialogItem kRecordItems[] = {
    {0, WC_STATIC, "To change the icon, drop an icon file on the box or choose one.",
     kLabel | DT_WORDBREAK, 10, 238, 159, 40},
    {IDC_RECORD_ICONGROUP, WC_STATIC, "Icon", kGroup, 178, 235, 60, 48},
    {IDC_RECORD_ICON, WC_STATIC, "#100", kIcon, 200, 250, 55, 40},
    {0, WC_STATIC, "Description", kLabel, 10, 203, 50, 9},
    {IDC_RECORD_DESCRIPTION, WC_ENTRYFIELD, "", kEntry, 64, 203, 172, 9},
    {0, WC_STATIC, "User", kLabel, 10, 186, 50, 9},
    {IDC_RECORD_USER, WC_ENTRYFIELD, "", kEntry, 64, 186, 172, 9},
    {0, WC_STATIC, "Password", kLabel, 10, 169, 50, 9},
    {IDC_RECORD_PASSWORD, WC_ENTRYFIELD, "", kEntry | ES_SECRET, 64, 169, 80, 9},
    {IDC_RECORD_SHOWPASSWORD, WC_BUTTON, "~Show", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 148,
     168, 40, 11},
    {IDC_RECORD_GENERATE, WC_BUTTON, "~Generate...", kPush, 192, 167, 44, 13},
    {0, WC_STATIC, "Serial Number", kLabel, 10, 152, 50, 9},
    {IDC_RECORD_SERIAL, WC_ENTRYFIELD, "", kEntry, 64, 152, 172, 9},
    {0, WC_STATIC, "URL", kLabel, 10, 135, 50, 9},
    {IDC_RECORD_URL, WC_ENTRYFIELD, "", kEntry, 64, 135, 172, 9},
    {0, WC_STATIC, "Memo", kLabel, 10, 118, 50, 9},
    {IDC_RECORD_MEMO, WC_MLE, "",
     MLS_BORDER | MLS_VSCROLL | MLS_WORDWRAP | MLS_IGNORETAB | WS_TABSTOP | WS_VISIBLE, 64, 82, 172,
     45},
    {IDC_RECORD_BROWSEICON, WC_BUTTON, "~Browse...", kPush, 186, 220, 44, 12},
    {0, WC_STATIC, "Day", kLabel, 16, 50, 20, 9},
    {IDC_RECORD_DAY, WC_SPINBUTTON, "", kDateSpin, 40, 50, 34, 9},
    {0, WC_STATIC, "Month", kLabel, 84, 50, 28, 9},
    {IDC_RECORD_MONTH, WC_SPINBUTTON, "", kDateSpin, 116, 50, 34, 9},
    {0, WC_STATIC, "Year", kLabel, 160, 50, 22, 9},
    {IDC_RECORD_YEAR, WC_SPINBUTTON, "", kDateSpin, 186, 50, 44, 9},
    {IDC_RECORD_NOEXPIRY, WC_BUTTON, "No Expiry", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 16, 31,
     68, 11},
    {IDC_RECORD_TODAY, WC_BUTTON, "Today", kPush, 90, 30, 40, 12},
    {IDC_RECORD_PLUS30, WC_BUTTON, "+30 days", kPush, 140, 30, 40, 12},
    {IDC_RECORD_MINUS30, WC_BUTTON, "-30 days", kPush, 190, 30, 40, 12},
    {DID_OK, WC_BUTTON, "OK", kPush, 11, 6, 40, 14},
    {DID_CANCEL, WC_BUTTON, "Cancel", kPush, 69, 6, 40, 14},
    {IDC_RECORD_EXPIRYGROUP, WC_STATIC, "Expires on:", kGroup, 10, 25, 227, 50},
};
// The field rows step down by 17 units, from 203 to 118. The memo grows upwards from 82, and 82 +
// 45 = 127 puts its top level with its label's, 118 + 9. The password row is split so that its
// last button ends at 192 + 44 = 236, the right edge of the other fields. MLS_IGNORETAB keeps Tab
// for moving between controls instead of typing it into the memo. A new row means raising
// everything above it and the height of 290.
constexpr DialogTemplate kRecordDialog = {
    IDD_RECORD,  "Record Configuration", 0, FCF_TITLEBAR | FCF_DLGBORDER, 8, 8, 246, 290,
    kRecordItems};

// The pass phrase is never shown as typed; the line above it names the file.
constexpr DialogItem kPassPhraseItems[] = {
    {IDC_PASSPHRASE_FILE, WC_STATIC, "", kLabel, 10, 42, 108, 9},
    {IDC_PASSPHRASE_ENTRY, WC_ENTRYFIELD, "", kEntry | ES_UNREADABLE, 10, 27, 99, 11},
    {DID_OK, WC_BUTTON, "OK", kPush, 11, 8, 40, 11},
    {DID_CANCEL, WC_BUTTON, "Cancel", kPush, 69, 8, 40, 11},
};
// The size border lets the user resize this prompt, unlike the one for a new pass phrase. The
// leading space belongs to the title.
constexpr DialogTemplate kPassPhraseDialog = {
    IDD_PASSPHRASE,  " Enter Password", 0, FCF_TITLEBAR | FCF_SIZEBORDER, 28, 28, 128, 56,
    kPassPhraseItems};

// A pass phrase to be set is typed twice.
constexpr DialogItem kNewPassPhraseItems[] = {
    {IDC_NEWPASS_FILE, WC_STATIC, "", kLabel, 8, 58, 176, 9},
    {0, WC_STATIC, "~Pass phrase", kLabel | DT_MNEMONIC, 8, 42, 52, 9},
    {IDC_NEWPASS_FIRST, WC_ENTRYFIELD, "", kEntry | ES_UNREADABLE, 64, 42, 116, 9},
    {0, WC_STATIC, "~Again", kLabel | DT_MNEMONIC, 8, 26, 52, 9},
    {IDC_NEWPASS_SECOND, WC_ENTRYFIELD, "", kEntry | ES_UNREADABLE, 64, 26, 116, 9},
    {DID_OK, WC_BUTTON, "OK", kPush, 64, 6, 50, 13},
    {DID_CANCEL, WC_BUTTON, "Cancel", kPush, 122, 6, 50, 13},
};
// The template does not compare the two entries; that is left to the code that runs the dialog.
// Both labels add DT_MNEMONIC for their tildes and stand directly before their entries, because a
// static text's mnemonic moves the focus to the control that follows it.
constexpr DialogTemplate kNewPassPhraseDialog = {
    IDD_NEWPASSPHRASE,  " New Password", 0, FCF_TITLEBAR | FCF_DLGBORDER, 28, 28, 190, 72,
    kNewPassPhraseItems};

// The spin button stands inside its frame, with room for the desktop's font.
constexpr DialogItem kSettingsItems[] = {
    {IDC_SETTINGS_PATH, WC_ENTRYFIELD, "Backup path", kEntry, 18, 74, 79, 10},
    {IDC_SETTINGS_USEPATH, WC_BUTTON, "Use backup path", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
     104, 74, 80, 10},
    {IDC_SETTINGS_GENERATIONS, WC_SPINBUTTON, "", SPBS_MASTER | WS_TABSTOP | WS_VISIBLE, 20, 36, 60,
     11},
    {IDC_SETTINGS_PATHGROUP, WC_STATIC, "Enter backup path or drop folder in field", kGroup, 10, 62,
     185, 38},
    {IDC_SETTINGS_GENERATIONSGROUP, WC_STATIC, "Backup generations (Max 9)", kGroup, 10, 27, 185,
     31},
    {DID_OK, WC_BUTTON, "OK", kPush, 10, 8, 40, 13},
    {DID_CANCEL, WC_BUTTON, "Cancel", kPush, 61, 8, 40, 13},
    {IDC_SETTINGS_EXPIRYDAYS, WC_SPINBUTTON, "",
     SPBS_NUMERICONLY | SPBS_MASTER | WS_TABSTOP | WS_VISIBLE, 20, 110, 77, 11},
    {IDC_SETTINGS_EXPIRYGROUP, WC_STATIC, "Warn of expiring records (days ahead, 0 = off)", kGroup,
     10, 104, 185, 31},
    // Above the other options: how long secrets stay on the clipboard and on the screen.
    {IDC_SETTINGS_SECURITYGROUP, WC_STATIC, "Security (0: never)", kGroup, 10, 139, 185, 50},
    {0, WC_STATIC, "Clear clipboard after seconds", kLabel, 16, 168, 110, 9},
    {IDC_SETTINGS_CLIPBOARDSECONDS, WC_SPINBUTTON, "", kNumberSpin, 136, 168, 50, 10},
    {0, WC_STATIC, "Lock after idle minutes", kLabel, 16, 156, 110, 9},
    {IDC_SETTINGS_LOCKMINUTES, WC_SPINBUTTON, "", kNumberSpin, 136, 156, 50, 10},
    {IDC_SETTINGS_LOCKWITHSCREEN, WC_BUTTON, "Lock when the screen locks",
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 16, 143, 150, 10},
};
// The groups are stacked with gaps of 4 units: generations 27 to 58, path 62 to 100, expiry 104 to
// 135, security 139 to 189. A taller group therefore shifts those above it, and 194 has to grow
// with them. The limits in the captions, such as "Max 9" and "0: never", are text and enforce
// nothing.
constexpr DialogTemplate kSettingsDialog = {IDD_SETTINGS,
                                            "Corvane Mini Properties",
                                            0,
                                            FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER,
                                            28,
                                            28,
                                            205,
                                            194,
                                            kSettingsItems};

} // namespace

// No id is passed, unlike for menus, because each template carries its own as its first member.
// The tables have static storage, so references to them stay valid for the whole run. A new dialog
// needs its line here as well as its table.
void resources::detail::RegisterDialogResources() {
    RegisterDialogResource(kPageDialog);
    RegisterDialogResource(kRecordDialog);
    RegisterDialogResource(kPassPhraseDialog);
    RegisterDialogResource(kNewPassPhraseDialog);
    RegisterDialogResource(kSettingsDialog);
}
