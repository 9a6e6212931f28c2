/*
 * Runs the modal dialog that edits one record through a set of text buffers. RecordDialogProc
 * sends WM_INITDLG to Open, which points g_data at the caller's exchange record and fills the
 * controls from it; OK ends in Confirm, which reads the controls back into the same buffers and
 * dismisses the dialog. The icon takes another path: a drop or a browse writes its name into
 * g_data->icon at once. The state is file-wide, so the code serves one open dialog at a time, and
 * the buffers must be allocated before it opens.
 */
#include "dialogs/record.h"

#include "base/text.h"
#include "dialogs/dropname.h"
#include "dialogs/generator.h"
#include "dialogs/shared.h"
#include "document/record.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "resources/dialog_ids.h"
#include "resources/tool_ids.h"

#include <string>

// Its buffer pointers start null, and Open reads icon[0] without a test, so they must be allocated
// before the dialog runs.
RecordDialogData RecordExchange{};
TDateTime ThirtyDayStep = 0;

// Gives the buffer itself, not a copy, so writing through the result changes the exchange record.
// An id outside the nine fields gives null, which the caller has to test for.
char* RecordDialogField(RecordDialogData& data, std::int32_t fieldId) {
    switch (fieldId) {
    case FieldIcon:
        return data.icon;
    case FieldDescription:
        return data.description;
    case FieldUser:
        return data.user;
    case FieldPassword:
        return data.password;
    case FieldURL:
        return data.URL;
    case FieldSerialNumber:
        return data.serial_number;
    case FieldMemo:
        return data.memo;
    case FieldLastUpdate:
        return data.last_update;
    case FieldExpiryDate:
        return data.expiry_date;
    default:
        return nullptr;
    }
}

namespace {

constexpr ULONG kConfirmed = 1;
constexpr ULONG kCancelled = 0;

struct SpinLimits {
    ULONG id;
    LONG lower;
    LONG upper;
};
// The same whatever the month or the check box says.
constexpr SpinLimits kDateSpins[] = {
    {IDC_RECORD_DAY, 1, 31},
    {IDC_RECORD_MONTH, 1, 12},
    {IDC_RECORD_YEAR, 2000, 2032},
};

// The entry fields and their buffers, in the order they are filled and read.
struct EntryBuffer {
    ULONG id;
    // A pointer to member keeps the table constant: g_data->*entry.buffer picks the buffer of
    // whichever exchange record Open was given.
    char* RecordDialogData::*buffer;
};
constexpr EntryBuffer kEntries[] = {
    {IDC_RECORD_DESCRIPTION, &RecordDialogData::description},
    {IDC_RECORD_USER, &RecordDialogData::user},
    {IDC_RECORD_PASSWORD, &RecordDialogData::password},
    {IDC_RECORD_URL, &RecordDialogData::URL},
    {IDC_RECORD_SERIAL, &RecordDialogData::serial_number},
    {IDC_RECORD_MEMO, &RecordDialogData::memo},
};

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// The exchange record of the open dialog.
RecordDialogData* g_data = &RecordExchange;
// The date the spin buttons were last set to by the dialog.
TDateTime g_currentDate = 0;
// The icon's group box in dialog coordinates, taken once in Open. CentreIconBox places the icon by
// it, and DM_DRAGOVER accepts drops inside it.
SWP g_dropRectangle{};

// The record icon loader's icon, kept by the dialog until it ends.
bool LoadBoxIcon(const char* name, HPOINTER* icon) {
    // The result also says how the handle must be freed: ReleaseKeptIcons gives file icons to
    // WinFreeFileIcon and the others to WinDestroyPointer, so each has to be kept under its own
    // kind.
    const bool custom = LoadRecordIcon(name, icon);
    if (custom) {
        dialogs::detail::KeepFileIcon(*icon);
    } else {
        dialogs::detail::KeepPointer(*icon);
    }
    return custom;
}

void SetDate(HWND dialog, TDateTime value) {
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(value, year, month, day);
    // What the spin buttons' limits refuse leaves them as they were.
    WinSendDlgItemMsg(dialog, IDC_RECORD_DAY, SPBM_SETCURRENTVALUE,
                      MPFROMLONG(static_cast<ULONG>(day)), MPVOID);
    WinSendDlgItemMsg(dialog, IDC_RECORD_MONTH, SPBM_SETCURRENTVALUE,
                      MPFROMLONG(static_cast<ULONG>(month)), MPVOID);
    WinSendDlgItemMsg(dialog, IDC_RECORD_YEAR, SPBM_SETCURRENTVALUE,
                      MPFROMLONG(static_cast<ULONG>(year)), MPVOID);
    // The "+30 days" and "-30 days" buttons count from this value and not from the spin buttons,
    // so every date the dialog sets must pass through here.
    g_currentDate = value;
}

// Shows a dropped icon file; anything else leaves the box as it is.
void ShowDroppedIcon(HWND dialog) {
    HPOINTER icon = NULLHANDLE;
    // Without a custom icon the box keeps its picture, although g_data->icon already holds the new
    // name. A handle loaded in vain is still on the kept list and is released with the rest.
    if (!LoadBoxIcon(g_data->icon, &icon)) {
        return;
    }
    const HWND box = WinWindowFromID(dialog, IDC_RECORD_ICON);
    WinSendMsg(box, SM_SETHANDLE, MPFROMLONG(dialogs::detail::KeptBlankIcon()), MPVOID);
    WinSendMsg(box, SM_SETHANDLE, MPFROMLONG(icon), MPVOID);
}

// The common end of dropping and browsing. An empty name, which BrowseForFile gives after Cancel,
// changes nothing. The name goes into the buffer first because ShowDroppedIcon loads from there.
void TakeIconFile(HWND dialog, const std::string& name) {
    if (name.empty()) {
        return;
    }
    dialogs::detail::CopyToDialogBuffer(g_data->icon, name);
    ShowDroppedIcon(dialog);
}

void Drop(HWND dialog, HWND target, MPARAM mp1, MPARAM mp2) {
    TakeIconFile(dialog, GetDroppedFileName(target, static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)), mp2));
}

// Browse starts beside the icon the record has, else in the icons of the desktop theme.
void BrowseForIcon(HWND dialog) {
    std::string folder = ExtractFilePath(g_data->icon);
    // The icon name may be a bare resource number, as Open writes for a record without an icon;
    // that has no folder. A relative path such as "icons/a.ico" is passed over too, since it does
    // not start with "/".
    if (folder.empty() || folder[0] != '/') {
        folder = "/usr/share/icons/";
    }
    TakeIconFile(dialog,
                 dialogs::detail::BrowseForFile(dialog, "Choose an icon", folder + "*.ico;*.ICO"));
}

// Sets the mask and the check box together, so they agree whether the call comes from Open or from
// a click. EM_SETUNREADABLE takes TRUE to mask, hence the reversed value.
void ShowPassword(HWND dialog, bool show) {
    WinSendDlgItemMsg(dialog, IDC_RECORD_PASSWORD, EM_SETUNREADABLE,
                      MPFROMSHORT(show ? FALSE : TRUE), MPVOID);
    WinSendDlgItemMsg(dialog, IDC_RECORD_SHOWPASSWORD, BM_SETCHECK, MPFROMSHORT(show ? 1 : 0),
                      MPVOID);
}

// A drop over the icon box goes to the box and not to the dialog around it, so the box needs its
// own answers. They lead to the same Drop as the dialog's; all other messages go on to the
// procedure the box had before.
MRESULT IconBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case DM_DRAGOVER:
        return dialogs::detail::AcceptDrop();
    case DM_DROP:
        Drop(WinQueryWindow(hwnd, QW_PARENT), hwnd, mp1, mp2);
        return nullptr;
    default:
        return dialogs::detail::DialogTargetPreviousProc(hwnd, msg, mp1, mp2);
    }
}

// The template puts the box partly outside its group box, where this desktop draws the icon
// across the frame: the icon belongs in the middle of its group box.
void CentreIconBox(HWND box) {
    SWP swp{};
    WinQueryWindowPos(box, &swp);
    const SWP& group = g_dropRectangle;
    // Half the spare room goes on each side: a group at x 10 and 80 wide puts a box 32 wide at 10
    // + 48 / 2 = 34. With SWP_MOVE alone, the zero size and the null sibling are ignored.
    WinSetWindowPos(box, NULLHANDLE, group.x + (group.cx - swp.cx) / 2,
                    group.y + (group.cy - swp.cy) / 2, 0, 0, SWP_MOVE);
}

void Open(HWND dialog, RecordDialogData* data) {
    g_data = data != nullptr ? data : &RecordExchange;
    const HWND box = WinWindowFromID(dialog, IDC_RECORD_ICON);
    dialogs::detail::DialogTargetPreviousProc = WinSubclassWindow(box, IconBoxProc);
    // Must come before CentreIconBox, which reads this rectangle.
    g_dropRectangle = dialogs::detail::DropRectangle(dialog, IDC_RECORD_ICONGROUP);
    CentreIconBox(box);
    // The default icon's number is stored as text in the buffer itself, so it is also what the
    // caller finds there afterwards.
    if (g_data->icon[0] == '\0') {
        dialogs::detail::CopyToDialogBuffer(g_data->icon, std::to_string(IDP_DEFAULT_RECORD_ICON));
    }
    HPOINTER icon = NULLHANDLE;
    // The result is ignored here: unlike after a drop, the icon loaded in place of a custom one is
    // shown as well.
    LoadBoxIcon(g_data->icon, &icon);
    WinSendMsg(box, SM_SETHANDLE, MPFROMLONG(icon), MPVOID);
    for (const EntryBuffer& entry : kEntries) {
        // The limit goes before the text, or a text longer than the control's default limit could
        // be cut. The memo is a different control class with its own message for it.
        WinSendDlgItemMsg(dialog, entry.id,
                          entry.id == IDC_RECORD_MEMO ? MLM_SETTEXTLIMIT : EM_SETTEXTLIMIT,
                          MPFROMSHORT(kDialogTextLimit), MPVOID);
        WinSetDlgItemText(dialog, entry.id, g_data->*entry.buffer);
    }
    // Masked while the document hides passwords; "Show" reveals it for this dialog only.
    ShowPassword(dialog, !g_data->hidePassword);
    // The box says "no expiry", the flag says "expires", so the value is turned round here and
    // again in Confirm.
    WinSendDlgItemMsg(dialog, IDC_RECORD_NOEXPIRY, BM_SETCHECK,
                      MPFROMSHORT(g_data->expiryFlag ? 0 : 1), MPVOID);
    // The ranges must be in place before SetDate below, because a spin button checks a new value
    // against its limits.
    for (const SpinLimits& spin : kDateSpins) {
        WinSendDlgItemMsg(dialog, spin.id, SPBM_SETLIMITS,
                          MPFROMLONG(static_cast<ULONG>(spin.upper)),
                          MPFROMLONG(static_cast<ULONG>(spin.lower)));
    }
    // Today stands unless the record has a date that can be parsed; a blank text, the "----" mark
    // and unreadable text all leave it.
    TDateTime start = Date();
    const char* expiry = g_data->expiry_date;
    if (!IsBlank(expiry) && std::string_view(expiry) != "----") {
        TDateTime parsed = 0;
        if (TryStrToDate(expiry, parsed)) {
            start = parsed;
        }
    }
    SetDate(dialog, start);
}

void Confirm(HWND dialog) {
    const LONG day = dialogs::detail::SpinButtonValue(dialog, IDC_RECORD_DAY);
    const LONG month = dialogs::detail::SpinButtonValue(dialog, IDC_RECORD_MONTH);
    const LONG year = dialogs::detail::SpinButtonValue(dialog, IDC_RECORD_YEAR);
    TDateTime chosen = 0;
    // Each spin button checks only its own range, so 31, 4 and 2025 can stand together; only the
    // three combined show that April has no day 31. No buffer has been written yet, so returning
    // leaves the exchange record's texts as they were.
    if (!TryEncodeDate(year, month, day, chosen)) {
        const std::string text = "There is no day " + std::to_string(day) + " in " +
                                 kMonthNames[(month - 1) % 12] + " " + std::to_string(year) +
                                 ". Choose a day the month has.";
        WinMessageBox(HWND_DESKTOP, dialog, text.c_str(), "Warning Message", 0, MB_OK | MB_WARNING);
        return;
    }
    for (const EntryBuffer& entry : kEntries) {
        // The length counts the terminating zero and equals the size the buffers are allocated
        // with; a larger one could write past their end.
        WinQueryDlgItemText(dialog, entry.id, kDialogBufferSize, g_data->*entry.buffer);
    }
    g_currentDate = chosen;
    // The expiry date below is stored whatever the box says; this flag alone tells whether it
    // applies.
    g_data->expiryFlag = LONGFROMMR(WinSendDlgItemMsg(dialog, IDC_RECORD_NOEXPIRY, BM_QUERYCHECK,
                                                      MPVOID, MPVOID)) == 0;
    dialogs::detail::CopyToDialogBuffer(g_data->expiry_date, DateToStr(g_currentDate));
    // Every accepted OK sets this to today, even when no field was changed.
    dialogs::detail::CopyToDialogBuffer(g_data->last_update, DateToStr(Date()));
    WinDismissDlg(dialog, kConfirmed);
}

void Command(HWND dialog, USHORT id) {
    switch (id) {
    case DID_OK:
        Confirm(dialog);
        break;
    case DID_CANCEL:
        // The entry fields are not read back, so their buffers keep the texts the dialog opened
        // with.
        WinDismissDlg(dialog, kCancelled);
        break;
    case IDC_RECORD_TODAY:
        SetDate(dialog, Now());
        break;
    case IDC_RECORD_PLUS30:
        // Steps are counted in days, not months: 31 January 2006 plus 30 is 2 March 2006.
        SetDate(dialog, g_currentDate + ThirtyDayStep);
        break;
    case IDC_RECORD_MINUS30:
        SetDate(dialog, g_currentDate - ThirtyDayStep);
        break;
    case IDC_RECORD_BROWSEICON:
        BrowseForIcon(dialog);
        break;
    case IDC_RECORD_GENERATE:
        GenerateIntoField(dialog, IDC_RECORD_PASSWORD);
        break;
    default:
        break;
    }
}

bool IsPushButton(HWND hwnd) {
    char cls[32] = {};
    WinQueryClassName(hwnd, sizeof cls, cls);
    // Check boxes and push buttons share the WC_BUTTON class; the low four bits of the style hold
    // the kind of button and tell them apart.
    return std::string_view(cls) == std::string_view(WC_BUTTON) &&
           (WinQueryWindowULong(hwnd, QWL_STYLE) & 0x000F) == BS_PUSHBUTTON;
}

// Enter anywhere but on a push button (which it presses) is OK: the dialog has no default
// button, and a form is finished with Enter. The memo keeps its Enter for line breaks.
bool EnterPressesOk(HWND dialog, MPARAM mp1, MPARAM mp2) {
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT vk = SHORT2FROMMP(mp2);
    // Key releases are passed over so that one press confirms once. VK_NEWLINE is the main Enter
    // key, VK_ENTER the one on the number pad.
    if ((fs & KC_KEYUP) != 0 || (fs & KC_VIRTUALKEY) == 0 || (vk != VK_NEWLINE && vk != VK_ENTER)) {
        return false;
    }
    if (IsPushButton(WinQueryFocus(HWND_DESKTOP))) {
        return false;
    }
    // The key counts as handled even when Confirm refuses the date and the dialog stays open.
    Confirm(dialog);
    return true;
}

} // namespace

MRESULT RecordDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        Open(hwnd, static_cast<RecordDialogData*>(PVOIDFROMMP(mp2)));
        // FALSE tells the dialog manager that the focus was not moved here, so it sets the default
        // one.
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        Command(hwnd, SHORT1FROMMP(mp1));
        return nullptr;
    case WM_CONTROL:
        if (SHORT1FROMMP(mp1) == IDC_RECORD_SHOWPASSWORD &&
            (SHORT2FROMMP(mp1) == BN_CLICKED || SHORT2FROMMP(mp1) == BN_DBLCLICKED)) {
            ShowPassword(hwnd, LONGFROMMR(WinSendDlgItemMsg(hwnd, IDC_RECORD_SHOWPASSWORD,
                                                            BM_QUERYCHECK, MPVOID, MPVOID)) != 0);
        }
        return nullptr;
    case WM_CHAR:
        if (EnterPressesOk(hwnd, mp1, mp2)) {
            return MRFROMLONG(TRUE);
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    // Drops are taken over the whole group box, not just the small icon box within it. A null
    // reply elsewhere refuses the drop.
    case DM_DRAGOVER:
        return dialogs::detail::PointerInside(hwnd, mp2, g_dropRectangle)
                   ? dialogs::detail::AcceptDrop()
                   : nullptr;
    case DM_DROP:
        Drop(hwnd, hwnd, mp1, mp2);
        return nullptr;
    case WM_DESTROY: {
        // The default handling runs while the icon handles are still valid; they are freed only
        // after it.
        const MRESULT result = WinDefDlgProc(hwnd, msg, mp1, mp2);
        dialogs::detail::ReleaseKeptIcons();
        return result;
    }
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
