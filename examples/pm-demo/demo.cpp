/*
 * Shows drawing, controls and dialogs in one frame. RegisterDemoResources has to run first, since
 * the icon, bitmaps and dialog template are found by id. CreateDemoFrame then registers the client
 * class and shows the frame; ClientProc creates the child controls, places them through Layout on
 * a size change and draws the rest with Paint. Its dialog command runs RunDemoDialog, where
 * DialogProc leaves a summary in g_status that the client copies to its status line. g_rows, the
 * data behind the dialog's list, also lasts from one dialog to the next.
 */
#include "demo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The template's bitmap buttons name these ids as text, such as "#2102", so a change here has to
// be made there too.
constexpr ULONG kBmpFolder = 2101;
constexpr ULONG kBmpUp = 2102;
constexpr ULONG kBmpDown = 2103;
constexpr ULONG kBmpCross = 2104;

constexpr ULONG kHeader = 10;
constexpr ULONG kSubtitle = 11;
constexpr ULONG kStatus = 12;

constexpr ULONG kName = 2001;
constexpr ULONG kPass = 2002;
constexpr ULONG kRemember = 2003;
constexpr ULONG kGenerations = 2004;
constexpr ULONG kIconBox = 2005;
constexpr ULONG kIconGroup = 2006;
constexpr ULONG kColumns = 2007;
constexpr ULONG kUp = 2008;
constexpr ULONG kToggle = 2009;
constexpr ULONG kDown = 2010;
constexpr ULONG kNotes = 2011;
constexpr ULONG kAsk = 2012;

HAB g_hab = NULLHANDLE;
// Carries the dialog's result to the client. The longest summary fits: 255 characters of name, 41
// of fixed text and a one-digit number, and the terminator make 297 bytes.
char g_status[320] = "No dialog shown yet.";

// The list draws item i from row i of this table, so the two must keep the same count and order.
struct Row {
    const char* title;
    bool visible;
};
Row g_rows[] = {{"User", true},          {"Password", false}, {"URL", true},
                {"Serial Number", true}, {"Memo", true},      {"Last Update", true},
                {"Expiry Date", false}};
// Follows the table: with 7 rows, the down button stops at index 6.
constexpr LONG kRowCount = sizeof g_rows / sizeof g_rows[0];

constexpr ULONG kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_MNEMONIC | WS_VISIBLE;

// Positions are in dialog units and y grows upward, so the name row at 174 stands above the pass
// phrase at 156, and the buttons at 5 are at the bottom.
constexpr DialogItem kItems[] = {
    {0, WC_STATIC, "Account", SS_GROUPBOX | WS_VISIBLE, 6, 104, 166, 94},
    {0, WC_STATIC, "~Name", kLabel, 14, 174, 48, 9},
    {kName, WC_ENTRYFIELD, "", kEntry, 66, 174, 98, 9},
    {0, WC_STATIC, "~Pass phrase", kLabel, 14, 156, 48, 9},
    {kPass, WC_ENTRYFIELD, "", kEntry | ES_UNREADABLE, 66, 156, 98, 9},
    {kRemember, WC_BUTTON, "~Remember the name", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 14, 134,
     120, 10},
    {0, WC_STATIC, "~Generations", kLabel, 14, 114, 48, 9},
    {kGenerations, WC_SPINBUTTON, "",
     SPBS_MASTER | SPBS_NUMERICONLY | SPBS_JUSTRIGHT | WS_TABSTOP | WS_VISIBLE, 66, 114, 40, 10},
    {kIconGroup, WC_STATIC, "Icon", SS_GROUPBOX | WS_VISIBLE, 178, 104, 78, 94},
    {kIconBox, WC_STATIC, "#100", SS_ICON | WS_VISIBLE, 196, 140, 42, 40},
    {0, WC_STATIC, "Drop an icon file on the box.", SS_TEXT | DT_CENTER | DT_WORDBREAK | WS_VISIBLE,
     184, 110, 66, 26},
    {0, WC_STATIC, "Columns", SS_GROUPBOX | WS_VISIBLE, 6, 26, 166, 74},
    {kColumns, WC_LISTBOX, "", LS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE, 14, 32, 118, 58},
    {kUp, WC_BUTTON, "#2102", BS_PUSHBUTTON | BS_BITMAP | WS_VISIBLE, 140, 72, 24, 18},
    {kToggle, WC_BUTTON, "#2104", BS_PUSHBUTTON | BS_BITMAP | WS_VISIBLE, 140, 52, 24, 18},
    {kDown, WC_BUTTON, "#2103", BS_PUSHBUTTON | BS_BITMAP | WS_VISIBLE, 140, 32, 24, 18},
    {0, WC_STATIC, "Notes", SS_GROUPBOX | WS_VISIBLE, 178, 26, 78, 74},
    {kNotes, WC_MLE, "", MLS_BORDER | MLS_WORDWRAP | MLS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 184, 32,
     66, 58},
    {DID_OK, WC_BUTTON, "~OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 6, 5, 44, 14},
    {DID_CANCEL, WC_BUTTON, "~Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 56, 5, 44, 14},
    {kAsk, WC_BUTTON, "~Message...", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 200, 5, 56, 14},
};
constexpr DialogTemplate kTemplate = {
    kDemoDialog, "Demo Settings", 0, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 8, 8, 262,
    204,         kItems};

PFNWP g_iconBoxPrevious = nullptr;

// The icon box takes any file dropped on it and shows its icon.
MRESULT IconBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_DRAGOVER) {
        // Accepts a drag without looking at what it carries; the second half names copying as the
        // operation.
        return MRFROM2SHORT(DOR_DROP, DO_COPY);
    }
    if (msg == DM_DROP) {
        auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
        // Access has to be gained before the drag structure can be read. Only item 0 is used, so
        // when several files are dropped the others are ignored.
        if (DrgAccessDraginfo(info)) {
            PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
            char folder[CCHMAXPATH];
            char name[CCHMAXPATH];
            DrgQueryStrName(item->hstrContainerName, sizeof folder, folder);
            DrgQueryStrName(item->hstrSourceName, sizeof name, name);
            std::string full = folder;
            // The folder may come with or without its last slash: "/tmp" and "/tmp/" with "a.png"
            // both give "/tmp/a.png".
            if (full.empty() || full.back() != '/') {
                full += '/';
            }
            full += name;
            // Freed only now, because item points into this structure; full is a copy of its own
            // and outlives it.
            DrgFreeDraginfo(info);
            // When no icon can be loaded for the file, the box keeps the one it shows.
            if (HPOINTER icon = WinLoadFileIcon(full.c_str(), FALSE)) {
                WinSendMsg(hwnd, SM_SETHANDLE, MPFROMLONG(icon), MPVOID);
            }
        }
        return nullptr;
    }
    return g_iconBoxPrevious(hwnd, msg, mp1, mp2);
}

void SwapRows(LONG a, LONG b) {
    std::swap(g_rows[a].title, g_rows[b].title);
}

MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG: {
        // The controls exist by the time WM_INITDLG arrives, so the icon box can be subclassed
        // here, before the user can drop anything on it.
        g_iconBoxPrevious = WinSubclassWindow(WinWindowFromID(hwnd, kIconBox), IconBoxProc);
        // The limit of 255 matches the 256-byte buffer that reads the name when the dialog is
        // confirmed.
        WinSendDlgItemMsg(hwnd, kName, EM_SETTEXTLIMIT, MPFROMSHORT(255), MPVOID);
        WinSendDlgItemMsg(hwnd, kPass, EM_SETTEXTLIMIT, MPFROMSHORT(255), MPVOID);
        WinSetDlgItemText(hwnd, kName, "Alice");
        WinSendDlgItemMsg(hwnd, kRemember, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        // The upper limit comes first, so the range is 4 to 9. It is set before the current value,
        // which has to lie within it.
        WinSendDlgItemMsg(hwnd, kGenerations, SPBM_SETLIMITS, MPFROMLONG(9), MPFROMLONG(4));
        WinSendDlgItemMsg(hwnd, kGenerations, SPBM_SETCURRENTVALUE, MPFROMLONG(4), MPVOID);
        WinSetDlgItemText(hwnd, kNotes, "Notes keep several lines of text.");
        // Appended in table order, which makes an item's index its row index; WM_DRAWITEM and the
        // buttons rely on that.
        for (const Row& row : g_rows) {
            WinSendDlgItemMsg(hwnd, kColumns, LM_INSERTITEM,
                              MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(row.title));
        }
        WinSendDlgItemMsg(hwnd, kColumns, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
        // FALSE tells the dialog manager that the focus was not moved here, so it gives it to the
        // first suitable control.
        return MRFROMLONG(FALSE);
    }
    case WM_MEASUREITEM: {
        const HPS hps = WinGetPS(hwnd);
        FONTMETRICS fm{};
        GpiQueryFontMetrics(hps, sizeof fm, &fm);
        WinReleasePS(hps);
        const HBITMAP check = WinGetSysBitmap(HWND_DESKTOP, SBMP_MENUCHECK);
        BITMAPINFOHEADER2 info{};
        GpiQueryBitmapInfoHeader(check, &info);
        GpiDeleteBitmap(check);
        // The height is the larger of the text line and the check mark, plus 4: a font 16 high and
        // a mark 13 high give 20. The second half, the width, is left at 0.
        return MRFROM2SHORT(
            static_cast<USHORT>(std::max<LONG>(fm.lMaxBaselineExt, static_cast<LONG>(info.cy)) + 4),
            0);
    }
    case WM_DRAWITEM: {
        auto* item = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
        // The left seventh is kept for the check mark and the text gets the rest: of 210 pixels,
        // 30 and 180.
        const LONG w = (item->rclItem.xRight - item->rclItem.xLeft) / 7;
        RECTL text = item->rclItem;
        text.xLeft += w;
        const bool selected = item->fsState != 0;
        WinDrawText(item->hps, -1, g_rows[item->idItem].title, &text,
                    selected ? CLR_YELLOW : CLR_BLUE, selected ? CLR_BLUE : CLR_WHITE,
                    DT_LEFT | DT_VCENTER | DT_ERASERECT);
        RECTL mark = item->rclItem;
        mark.xRight = mark.xLeft + w;
        // The text call erases only its own part, so the mark's part is cleared here; otherwise an
        // old check mark would remain after a toggle.
        WinFillRect(item->hps, &mark, CLR_WHITE);
        if (g_rows[item->idItem].visible) {
            const HBITMAP check = WinGetSysBitmap(HWND_DESKTOP, SBMP_MENUCHECK);
            BITMAPINFOHEADER2 info{};
            GpiQueryBitmapInfoHeader(check, &info);
            // Centres the mark in its part: with 30 pixels of width and a mark 14 wide, it starts
            // 8 pixels in.
            const POINTL at{mark.xLeft + (w - static_cast<LONG>(info.cx)) / 2,
                            mark.yBottom +
                                (mark.yTop - mark.yBottom - static_cast<LONG>(info.cy)) / 2};
            WinDrawBitmap(item->hps, check, nullptr, &at, 0, 0, DBM_IMAGEATTRS);
            GpiDeleteBitmap(check);
        }
        // With both states cleared, the list does not add its own highlight over the colours
        // chosen above. TRUE reports the item as drawn.
        item->fsState = item->fsStateOld = 0;
        return MRFROMLONG(TRUE);
    }
    case WM_COMMAND: {
        const ULONG id = SHORT1FROMMP(mp1);
        const HWND list = WinWindowFromID(hwnd, kColumns);
        const LONG r = static_cast<LONG>(LONGFROMMR(WinSendMsg(
            list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)));
        if (id == kUp || id == kDown || id == kToggle) {
            // The query gives a negative index when nothing is selected, which must not reach
            // g_rows.
            if (r < 0) {
                return nullptr;
            }
            if (id == kUp && r > 0) {
                SwapRows(r, r - 1);
                // The selection follows the moved title: Up on row 3 swaps it with row 2 and
                // selects 2, so another press moves the same title on.
                WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(r - 1)),
                           MPFROMLONG(TRUE));
            } else if (id == kDown && r < kRowCount - 1) {
                SwapRows(r, r + 1);
                WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(r + 1)),
                           MPFROMLONG(TRUE));
            } else if (id == kToggle) {
                g_rows[r].visible = !g_rows[r].visible;
                WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(r)),
                           MPFROMLONG(TRUE));
            }
            // Returning here matters, because WinDefDlgProc answers a WM_COMMAND by dismissing the
            // dialog. The same holds for the message button below.
            return nullptr;
        }
        if (id == kAsk) {
            WinMessageBox(HWND_DESKTOP, hwnd,
                          "Message boxes show the desktop's own icons and buttons.", "Demo Message",
                          0, MB_OK | MB_INFORMATION);
            return nullptr;
        }
        if (id == DID_OK) {
            char name[256];
            LONG generations = 0;
            WinQueryDlgItemText(hwnd, kName, sizeof name, name);
            // A text length of 0 asks for the number itself, written to generations.
            // SPBQ_UPDATEIFVALID takes over what was typed only if it lies within the limits.
            WinSendDlgItemMsg(hwnd, kGenerations, SPBM_QUERYVALUE, MPFROMP(&generations),
                              MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
            const std::string status = "Dialog confirmed: name \"" + std::string(name) + "\", " +
                                       std::to_string(generations) + " generations.";
            std::snprintf(g_status, sizeof g_status, "%s", status.c_str());
            WinDismissDlg(hwnd, DID_OK);
            return nullptr;
        }
        // Only the text is set here; the break leads to WinDefDlgProc, which closes the dialog.
        if (id == DID_CANCEL) {
            std::snprintf(g_status, sizeof g_status, "Dialog cancelled.");
        }
        break;
    }
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void Swatches(HPS hps, LONG x, LONG y) {
    static const LONG colours[] = {CLR_BLUE,     CLR_RED,     CLR_PINK,     CLR_GREEN,
                                   CLR_CYAN,     CLR_YELLOW,  CLR_NEUTRAL,  CLR_DARKGRAY,
                                   CLR_DARKBLUE, CLR_DARKRED, CLR_DARKPINK, CLR_DARKGREEN,
                                   CLR_DARKCYAN, CLR_BROWN,   CLR_PALEGRAY};
    LONG i = 0;
    for (LONG c : colours) {
        // Chips are 28 wide and start every 34 pixels, which leaves a gap of 6. The label with the
        // colour's index goes in the 15 pixels below the chip.
        const LONG left = x + i * 34;
        const RECTL chip{left, y + 16, left + 28, y + 40};
        WinFillRect(hps, &chip, c);
        GpiSetColor(hps, CLR_DARKGRAY);
        // A RECTL leaves out its right and top edges while GpiBox draws on its corner, so 1 is
        // taken off to keep the outline on the chip.
        const POINTL corner{chip.xRight - 1, chip.yTop - 1};
        const POINTL start{chip.xLeft, chip.yBottom};
        GpiMove(hps, &start);
        GpiBox(hps, DRO_OUTLINE, &corner, 0, 0);
        const std::string label = std::to_string(c);
        RECTL text{left - 4, y, left + 32, y + 15};
        WinDrawText(hps, -1, label.c_str(), &text, SYSCLR_WINDOWTEXT, SYSCLR_WINDOW,
                    DT_CENTER | DT_VCENTER);
        ++i;
    }
}

void Chart(HPS hps, LONG x, LONG y, LONG cx, LONG cy) {
    const RECTL frame{x, y, x + cx, y + cy};
    WinFillRect(hps, &frame, SYSCLR_DIALOGBACKGROUND);
    GpiSetColor(hps, CLR_DARKGRAY);
    const POINTL origin{x + 8, y + 8};
    const POINTL top{x + 8, y + cy - 8};
    const POINTL right{x + cx - 8, y + 8};
    // One stroke draws both axes: down from the top to the origin, then right, as a line starts
    // where the last one ended.
    GpiMove(hps, &top);
    GpiLine(hps, &origin);
    GpiLine(hps, &right);
    static const LONG values[] = {12, 30, 22, 48, 40, 62, 55, 80, 70, 92};
    // Ten bars have nine gaps between them. With cx at 300 the step is 276 / 9 = 30, which puts
    // the last bar's centre at x + 284, short of the axis end at x + 292.
    const LONG step = (cx - 24) / 9;
    for (int i = 0; i < 10; ++i) {
        // The values are percentages of the usable height, cy - 24. Multiplying before dividing
        // keeps the integer result exact enough: with cy at 124, a value of 92 gives 92 pixels.
        const LONG h = values[i] * (cy - 24) / 100;
        const POINTL a{x + 14 + i * step - 4, y + 9};
        const POINTL b{x + 14 + i * step + 4, y + 9 + h};
        GpiSetColor(hps, CLR_CYAN);
        GpiMove(hps, &a);
        GpiBox(hps, DRO_FILL, &b, 0, 0);
        GpiSetColor(hps, CLR_DARKCYAN);
        GpiMove(hps, &a);
        GpiBox(hps, DRO_OUTLINE, &b, 0, 0);
    }
    GpiSetColor(hps, CLR_RED);
    // A second pass, so the line lies over all the bars. It uses the same centre and height
    // formula and so runs through the middle of their tops.
    for (int i = 0; i < 10; ++i) {
        const POINTL p{x + 14 + i * step, y + 9 + values[i] * (cy - 24) / 100};
        if (i == 0) {
            GpiMove(hps, &p);
        } else {
            GpiLine(hps, &p);
        }
    }
}

void Paint(HWND hwnd) {
    RECTL rcl;
    const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
    RECTL all;
    // The whole client area is painted, whatever part WinBeginPaint reports as needing it.
    WinQueryWindowRect(hwnd, &all);
    WinFillRect(hps, &all, SYSCLR_WINDOW);
    // Header band.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    const RECTL band{0, all.yTop - 64, all.xRight, all.yTop};
    // With the table in RGB mode, colours are plain red, green and blue values, as here and for
    // the line under the band.
    WinFillRect(hps, &band, 0xE7EFFA);
    GpiSetColor(hps, 0xB4C6E0);
    const POINTL l{0, all.yTop - 65};
    const POINTL r{all.xRight, all.yTop - 65};
    GpiMove(hps, &l);
    GpiLine(hps, &r);
    // Back to the default table, because the CLR_ constants used by Swatches and Chart are indices
    // and would be taken for RGB values.
    GpiCreateLogColorTable(hps, 0, LCOLF_DEFAULT, 0, 0, nullptr);
    // Loaded and destroyed on each paint, so no handle is kept; if the load fails, the header is
    // drawn without an icon.
    if (HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, kDemoIcon)) {
        WinDrawPointer(hps, 18, all.yTop - 48, icon, DP_NORMAL);
        WinDestroyPointer(icon);
    }
    // The positions below are counted down from here, so the content hangs from the top edge and a
    // taller window gains space at the bottom.
    const LONG top = all.yTop - 90;
    RECTL caption{20, top, 400, top + 18};
    WinDrawText(hps, -1, "Colour indices", &caption, SYSCLR_WINDOWTEXT, SYSCLR_WINDOW,
                DT_LEFT | DT_VCENTER);
    Swatches(hps, 20, top - 46);
    RECTL chartCaption{20, top - 74, 300, top - 56};
    WinDrawText(hps, -1, "Lines and boxes", &chartCaption, SYSCLR_WINDOWTEXT, SYSCLR_WINDOW,
                DT_LEFT | DT_VCENTER);
    // The chart's top edge comes to top - 80, which is 6 below the caption's lower edge at top -
    // 74.
    Chart(hps, 20, top - 74 - 130, 300, 124);
    RECTL bitmapCaption{340, top - 74, 600, top - 56};
    WinDrawText(hps, -1, "Bitmaps", &bitmapCaption, SYSCLR_WINDOWTEXT, SYSCLR_WINDOW,
                DT_LEFT | DT_VCENTER);
    LONG bx = 340;
    for (ULONG id : {kBmpFolder, kBmpUp, kBmpDown, kBmpCross}) {
        if (HBITMAP bmp = GpiLoadBitmap(hps, NULLHANDLE, id, 0, 0)) {
            const POINTL at{bx, top - 74 - 40};
            WinDrawBitmap(hps, bmp, nullptr, &at, 0, 0, DBM_NORMAL);
            GpiDeleteBitmap(bmp);
        }
        // Advances even when a bitmap could not be loaded, so the others keep their places.
        bx += 44;
    }
    RECTL note{340, top - 74 - 130, 600, top - 74 - 50};
    WinDrawText(hps, -1,
                "Everything on this page is drawn by the client's window procedure with the "
                "window system's drawing calls, in coordinates from the lower left.",
                &note, SYSCLR_WINDOWSTATICTEXT, SYSCLR_WINDOW, DT_LEFT | DT_TOP | DT_WORDBREAK);
    WinEndPaint(hps);
}

// Created with no size, as Layout places it at the next WM_SIZE. The parent is also the owner and
// so receives the button's WM_COMMAND.
HWND Button(HWND parent, ULONG id, PCSZ text, ULONG style = 0) {
    return WinCreateWindow(parent, WC_BUTTON, text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | style,
                           0, 0, 0, 0, parent, HWND_TOP, id, nullptr, nullptr);
}

// The buttons are placed from the right edge. With cx at 680 they start at 554, 436 and 318, each
// 110 wide with 8 between, and the status text runs from 20 to 310, again 8 short of its
// neighbour.
void Layout(HWND hwnd, LONG cx, LONG cy) {
    const LONG bw = 110;
    const LONG bh = 30;
    WinSetWindowPos(WinWindowFromID(hwnd, kCmdQuit), NULLHANDLE, cx - bw - 16, 14, bw, bh,
                    SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(WinWindowFromID(hwnd, kCmdMessage), NULLHANDLE, cx - 2 * bw - 24, 14, bw, bh,
                    SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(WinWindowFromID(hwnd, kCmdDialog), NULLHANDLE, cx - 3 * bw - 32, 14, bw, bh,
                    SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(WinWindowFromID(hwnd, kStatus), NULLHANDLE, 20, 14, cx - 3 * bw - 60, bh,
                    SWP_MOVE | SWP_SIZE);
    // Both titles must stay within the 64-pixel band that Paint draws at the top, and start at 64
    // to clear the icon at 18.
    WinSetWindowPos(WinWindowFromID(hwnd, kHeader), NULLHANDLE, 64, cy - 36, cx - 80, 26,
                    SWP_MOVE | SWP_SIZE);
    WinSetWindowPos(WinWindowFromID(hwnd, kSubtitle), NULLHANDLE, 64, cy - 58, cx - 80, 20,
                    SWP_MOVE | SWP_SIZE);
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_CREATE: {
        Button(hwnd, kCmdDialog, "~Dialog...", BS_DEFAULT);
        Button(hwnd, kCmdMessage, "~Message box...");
        Button(hwnd, kCmdQuit, "~Quit");
        WinCreateWindow(hwnd, WC_STATIC, g_status, SS_TEXT | DT_VCENTER | WS_VISIBLE, 0, 0, 0, 0,
                        hwnd, HWND_TOP, kStatus, nullptr, nullptr);
        const HWND header = WinCreateWindow(hwnd, WC_STATIC, "Corvane window system",
                                            SS_TEXT | DT_VCENTER | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                            HWND_TOP, kHeader, nullptr, nullptr);
        const char* big = "15.Helv.Bold";
        // The length counts the terminator: 12 characters and 1 make 13.
        WinSetPresParam(header, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(big) + 1),
                        const_cast<char*>(big));
        WinCreateWindow(hwnd, WC_STATIC, "Frames, painting, controls, dialogs and message boxes",
                        SS_TEXT | DT_VCENTER | WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, kSubtitle,
                        nullptr, nullptr);
        // Zero lets the creation go on; a nonzero answer to WM_CREATE would stop it.
        return nullptr;
    }
    case WM_SIZE:
        Layout(hwnd, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        return nullptr;
    case WM_PAINT:
        Paint(hwnd);
        return nullptr;
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case kCmdDialog:
            // Modal, so it returns only after DialogProc has closed the dialog, and g_status is up
            // to date for the next line.
            RunDemoDialog(hwnd);
            WinSetDlgItemText(hwnd, kStatus, g_status);
            break;
        case kCmdMessage:
            WinMessageBox(HWND_DESKTOP, hwnd,
                          "This is a message box with a question. Do you like it?", "Demo Question",
                          0, MB_YESNOCANCEL | MB_ICONQUESTION);
            break;
        case kCmdQuit:
            WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            break;
        default:
            break;
        }
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

} // namespace

void RegisterDemoResources() {
    RegisterPointerResource(kDemoIcon, ":/demo/app.svg");
    RegisterBitmapResource(kBmpFolder, ":/demo/folder.svg");
    RegisterBitmapResource(kBmpUp, ":/demo/up.svg");
    RegisterBitmapResource(kBmpDown, ":/demo/down.svg");
    RegisterBitmapResource(kBmpCross, ":/demo/cross.svg");
    RegisterDialogResource(kTemplate);
}

HWND CreateDemoFrame(HAB hab, PHWND client) {
    g_hab = hab;
    // CS_SIZEREDRAW repaints everything on a size change, which Paint needs because it measures
    // from the top edge. CS_CLIPCHILDREN keeps its background fill off the child controls.
    WinRegisterClass(hab, "Demo.Client", ClientProc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 4);
    ULONG flags =
        FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST | FCF_ICON;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Demo.Client",
                                          "Window System Demo", 0, NULLHANDLE, kDemoIcon, client);
    if (frame == NULLHANDLE) {
        return NULLHANDLE;
    }
    SWP desk;
    WinQueryWindowPos(HWND_DESKTOP, &desk);
    // Never larger than the desktop, and centred on it: on 1920 by 1080 the frame is 680 by 440 at
    // 620, 320. On a smaller desktop the offset comes to 0.
    const LONG cx = std::min<LONG>(680, desk.cx);
    const LONG cy = std::min<LONG>(440, desk.cy);
    WinSetWindowPos(frame, NULLHANDLE, (desk.cx - cx) / 2, (desk.cy - cy) / 2, cx, cy,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    return frame;
}

ULONG RunDemoDialog(HWND owner) {
    // Returns the id the dialog was dismissed with, such as DID_OK. The template must have been
    // registered under kDemoDialog before.
    return WinDlgBox(HWND_DESKTOP, owner, DialogProc, NULLHANDLE, kDemoDialog, nullptr);
}
