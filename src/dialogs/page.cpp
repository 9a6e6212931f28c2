/*
 * Lets the user edit a page's name, description, program and column table through the exchange
 * record that g_data points to. Open fills the controls from the record; column and program
 * changes are written to it as they happen, while the two texts are copied back only on OK. The
 * column list is owner-drawn: DrawRow takes title and check mark from the slots, and the list
 * itself supplies only row numbers and the selection. Drops arrive by two ways, through the
 * subclassed icon box and through the dialog for the rest of the drop area.
 */
#include "dialogs/page.h"

#include "base/text.h"
#include "dialogs/dropname.h"
#include "dialogs/shared.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "pm/gpi.h"
#include "resources/dialog_ids.h"

#include <algorithm>
#include <utility>
#include <vector>

PageDialogData PageExchange{};

namespace {

// The list's rows are the slots from position 3 on.
constexpr std::int32_t kFirstRowSlot = schema::kFirstStoredColumn;
// Both ends count, hence the + 1: if kFieldCount were 10, slots 3 to 10 would make 8 rows,
// numbered 0 to 7.
constexpr LONG kRows = kFieldCount - kFirstRowSlot + 1;
// The mark area on the left of a row is this part of its width.
constexpr LONG kMarkShare = 7;

// The exchange record of the open dialog.
PageDialogData* g_data = &PageExchange;
// Worked out once in Open and then tested at each DM_DRAGOVER.
SWP g_dropRectangle{};

// Does not check the row itself; Command and DrawRow test the range before they get here.
ColumnSlot& RowSlot(LONG row) {
    return g_data->columns.At(row + kFirstRowSlot);
}

// A field id outside 1 to kFieldCount gives an empty title instead of an index beyond
// ColumnTitles.
const char* RowTitle(LONG row) {
    const std::int32_t field = RowSlot(row).fieldId;
    return field >= 1 && field <= kFieldCount ? ColumnTitles[field] : "";
}

HWND List(HWND dialog) {
    return WinWindowFromID(dialog, IDC_PAGE_COLUMNS);
}

// The cast to SHORT turns LIT_NONE into -1, which the row < 0 test in Command relies on.
LONG SelectedRow(HWND dialog) {
    return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
        List(dialog), LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)));
}

// Row -1 becomes LIT_NONE and clears the selection; Command uses this when it steps away from row
// 0.
void SelectRow(HWND dialog, LONG row) {
    WinSendMsg(List(dialog), LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(row)),
               MPFROMLONG(TRUE));
}

void RetitleRow(HWND dialog, LONG row) {
    WinSendMsg(List(dialog), LM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(row)),
               MPFROMP(RowTitle(row)));
}

// Exchanges the columns of a row and its neighbour; the selection follows the moved column.
void MoveColumn(HWND dialog, LONG row, LONG to) {
    // Only the ids change places. If row 0 is hidden and row 1 is shown, moving row 1 up puts its
    // column into the hidden row, and the other column becomes visible.
    std::swap(RowSlot(row).fieldId, RowSlot(to).fieldId);
    RetitleRow(dialog, row);
    RetitleRow(dialog, to);
    SelectRow(dialog, to);
}

void ShowIcon(HWND dialog, HPOINTER icon) {
    WinSendDlgItemMsg(dialog, IDC_PAGE_ICON, SM_SETHANDLE, MPFROMLONG(icon), MPVOID);
}

// The placeholder first, so that an icon with transparent parts never shows the old one
// through it.
void ReplaceIcon(HWND dialog, HPOINTER icon) {
    ShowIcon(dialog, dialogs::detail::KeptBlankIcon());
    ShowIcon(dialog, icon);
    dialogs::detail::KeepFileIcon(icon);
}

std::string DroppedName(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    return GetDroppedFileName(hwnd, static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)), mp2);
}

// The program's path shows under its box: a picture alone does not tell which file it is.
void ShowProgram(HWND dialog) {
    WinSetDlgItemText(dialog, IDC_PAGE_PROGRAM, g_data->applicationPath.c_str());
}

// Any file is taken as the application; its icon shows when it has one.
void TakeProgram(HWND dialog, const std::string& name) {
    // A drop that carries no item gives an empty name and leaves the program as it is.
    if (name.empty()) {
        return;
    }
    g_data->applicationPath = name;
    ShowProgram(dialog);
    if (const HPOINTER icon = WinLoadFileIcon(name.c_str(), FALSE)) {
        ReplaceIcon(dialog, icon);
        g_data->iconHandle = icon;
    }
}

// A drop elsewhere in the group box.
void DropOnDialog(HWND dialog, MPARAM mp1, MPARAM mp2) {
    TakeProgram(dialog, DroppedName(dialog, mp1, mp2));
}

// Browse starts beside the program the page has, else among the installed programs.
void BrowseForProgram(HWND dialog) {
    std::string folder = ExtractFilePath(g_data->applicationPath);
    if (folder.empty() || folder[0] != '/') {
        folder = "/usr/bin/";
    }
    TakeProgram(dialog, dialogs::detail::BrowseForFile(dialog, "Choose the program", folder + "*"));
}

// A drop on the icon box counts only when the file has an icon.
MRESULT IconBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case DM_DRAGOVER:
        return dialogs::detail::AcceptDrop();
    case DM_DROP: {
        const std::string name = DroppedName(hwnd, mp1, mp2);
        if (name.empty()) {
            return nullptr;
        }
        if (const HPOINTER icon = WinLoadFileIcon(name.c_str(), FALSE)) {
            // The window here is the icon box, while ReplaceIcon and ShowProgram look controls up
            // by id and so need its parent, the dialog.
            const HWND dialog = WinQueryWindow(hwnd, QW_PARENT);
            ReplaceIcon(dialog, icon);
            g_data->applicationPath = name;
            ShowProgram(dialog);
        }
        return nullptr;
    }
    default:
        // All else goes to the box's own procedure, so it still draws its icon and answers
        // SM_SETHANDLE.
        return dialogs::detail::DialogTargetPreviousProc(hwnd, msg, mp1, mp2);
    }
}

void Open(HWND dialog, PageDialogData* data) {
    // Set before anything else, because the steps below and all later messages work on this
    // record.
    g_data = data != nullptr ? data : &PageExchange;
    WinSendDlgItemMsg(dialog, IDC_PAGE_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(kDialogTextLimit),
                      MPVOID);
    WinSendDlgItemMsg(dialog, IDC_PAGE_DESCRIPTION, EM_SETTEXTLIMIT, MPFROMSHORT(kDialogTextLimit),
                      MPVOID);
    // The former procedure is kept because IconBoxProc passes on to it whatever it does not
    // handle.
    dialogs::detail::DialogTargetPreviousProc =
        WinSubclassWindow(WinWindowFromID(dialog, IDC_PAGE_ICON), IconBoxProc);
    g_dropRectangle = dialogs::detail::DropRectangle(dialog, IDC_PAGE_DROPAREA);
    WinSetDlgItemText(dialog, IDC_PAGE_NAME, g_data->nameBuffer);
    WinSetDlgItemText(dialog, IDC_PAGE_DESCRIPTION, g_data->descriptionBuffer);
    ShowIcon(dialog, g_data->iconHandle);
    ShowProgram(dialog);
    // The texts are never shown: every row is drawn from its slot.
    for (std::int32_t field = kFirstRowSlot; field <= kFieldCount; ++field) {
        // One item for each slot, so that an item's index is its row number. The titles here
        // follow the field numbers, not the page's column order, which does no harm as they are
        // not drawn.
        WinSendMsg(List(dialog), LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                   MPFROMP(ColumnTitles[field]));
    }
    SelectRow(dialog, 0);
}

// The columns and the program may already have changed in the record when Cancel comes, so the
// result, 1 or 0, is what tells the caller whether to use it. The commands after the first switch
// need a selected row.
void Command(HWND dialog, USHORT id) {
    switch (id) {
    case DID_OK:
        WinQueryDlgItemText(dialog, IDC_PAGE_NAME, kDialogBufferSize, g_data->nameBuffer);
        WinQueryDlgItemText(dialog, IDC_PAGE_DESCRIPTION, kDialogBufferSize,
                            g_data->descriptionBuffer);
        WinDismissDlg(dialog, 1);
        return;
    case DID_CANCEL:
        WinDismissDlg(dialog, 0);
        return;
    case IDC_PAGE_BROWSE:
        BrowseForProgram(dialog);
        return;
    default:
        break;
    }
    const LONG row = SelectedRow(dialog);
    // With nothing selected the row is -1, which RowSlot would turn into a slot that is not a
    // row's.
    if (row < 0 || row >= kRows) {
        return;
    }
    switch (id) {
    case IDC_PAGE_UP:
        if (row > 0) {
            MoveColumn(dialog, row, row - 1);
        }
        break;
    case IDC_PAGE_DOWN:
        if (row < kRows - 1) {
            MoveColumn(dialog, row, row + 1);
        }
        break;
    case IDC_PAGE_SHOWHIDE:
        // The flag is a number: 0 becomes 1, and any other value becomes 0.
        RowSlot(row).visible = RowSlot(row).visible != 0 ? 0 : 1;
        // Selecting away and back repaints the rows.
        SelectRow(dialog, row - 1);
        SelectRow(dialog, row);
        break;
    default:
        break;
    }
}

// A row must hold both the text and the check mark, so the larger height wins: a font of 16 and a
// bitmap of 20 give 20. If neither can be had, the height is 0.
MRESULT MeasureRow(HWND dialog) {
    LONG height = 0;
    if (const HPS ps = WinGetPS(dialog)) {
        FONTMETRICS metrics{};
        if (GpiQueryFontMetrics(ps, sizeof metrics, &metrics)) {
            height = metrics.lMaxBaselineExt;
        }
        WinReleasePS(ps);
    }
    if (const HBITMAP check = WinGetSysBitmap(HWND_DESKTOP, SBMP_MENUCHECK)) {
        BITMAPINFOHEADER2 info{};
        info.cbFix = sizeof info;
        if (GpiQueryBitmapInfoHeader(check, &info)) {
            height = std::max(height, static_cast<LONG>(info.cy));
        }
        // The bitmap handle from WinGetSysBitmap is the caller's to delete, here as well as in
        // DrawRow.
        GpiDeleteBitmap(check);
    }
    return MRFROM2SHORT(static_cast<USHORT>(height), 0);
}

// FALSE tells the list box that the item was not drawn here, TRUE that it was.
MRESULT DrawRow(OWNERITEM* item) {
    if (item == nullptr || item->idItem < 0 || item->idItem >= kRows) {
        return MRFROMLONG(FALSE);
    }
    const RECTL& row = item->rclItem;
    // A row 210 wide gets a mark area of 30, and its text starts 30 from the left edge.
    const LONG w = (row.xRight - row.xLeft) / kMarkShare;
    const bool selected = item->fsState != 0;
    RECTL text = row;
    text.xLeft = row.xLeft + w;
    WinDrawText(item->hps, -1, RowTitle(item->idItem), &text, selected ? CLR_YELLOW : CLR_BLUE,
                selected ? CLR_BLUE : CLR_WHITE, DT_LEFT | DT_VCENTER | DT_ERASERECT);
    RECTL mark = row;
    mark.xRight = row.xLeft + w;
    // Filled even when the column is hidden, which removes a check mark drawn earlier.
    WinFillRect(item->hps, &mark, CLR_WHITE);
    if (RowSlot(item->idItem).visible != 0) {
        if (const HBITMAP check = WinGetSysBitmap(HWND_DESKTOP, SBMP_MENUCHECK)) {
            BITMAPINFOHEADER2 info{};
            info.cbFix = sizeof info;
            GpiQueryBitmapInfoHeader(check, &info);
            // Centres the mark: with an area of 30 by 20 and a bitmap of 16 by 16, it sits 7 from
            // the left and 2 above the bottom. Presentation Manager counts y upwards, so the
            // offset is added to yBottom.
            const POINTL at{mark.xLeft + (w - static_cast<LONG>(info.cx)) / 2,
                            mark.yBottom +
                                (mark.yTop - mark.yBottom - static_cast<LONG>(info.cy)) / 2};
            WinDrawBitmap(item->hps, check, nullptr, &at, 0, 0, DBM_IMAGEATTRS);
            GpiDeleteBitmap(check);
        }
    }
    // The row carries its own highlight.
    item->fsState = 0;
    // With both states equal the list box finds no change of highlight left to make and does not
    // invert the row on top of these colours.
    item->fsStateOld = 0;
    return MRFROMLONG(TRUE);
}

} // namespace

MRESULT PageDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        Open(hwnd, static_cast<PageDialogData*>(PVOIDFROMMP(mp2)));
        return MRFROMLONG(FALSE);
    case WM_COMMAND:
        Command(hwnd, SHORT1FROMMP(mp1));
        return nullptr;
    case DM_DRAGOVER:
        // A null reply reads as DOR_NODROP, so outside the area the source is told that it cannot
        // drop here.
        return dialogs::detail::PointerInside(hwnd, mp2, g_dropRectangle)
                   ? dialogs::detail::AcceptDrop()
                   : nullptr;
    case DM_DROP:
        DropOnDialog(hwnd, mp1, mp2);
        return nullptr;
    case WM_MEASUREITEM:
        return MeasureRow(hwnd);
    case WM_DRAWITEM:
        return DrawRow(static_cast<OWNERITEM*>(PVOIDFROMMP(mp2)));
    case WM_DESTROY: {
        const MRESULT result = WinDefDlgProc(hwnd, msg, mp1, mp2);
        dialogs::detail::ReleaseKeptIcons();
        return result;
    }
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
