#pragma once

// Dialogs, message boxes and the file dialog. Every one runs a modal loop of its own, with
// its owner's window disabled meanwhile; posted messages and timers keep being dispatched.

#include "pm/frame.h"

#include <span>

constexpr ULONG DID_OK = 1;
constexpr ULONG DID_CANCEL = 2;
constexpr ULONG DID_ERROR = 0xFFFF;

// A dialog template is data. Positions and sizes are dialog units from the lower left of the
// dialog (of its owner, for the dialog itself): a horizontal unit is a quarter of the dialog
// font's average character width (over the letters of the alphabet), a vertical one an eighth
// of its height. Controls are created in the order given, the first tab stop (WS_TABSTOP)
// receiving the focus. Controls too small for the font grow; a one-line label grows to show
// its whole text.
struct DialogItem {
    ULONG id;
    PCSZ cls; // WC_STATIC, WC_BUTTON... or a registered class name
    PCSZ text;
    ULONG style; // WS_* | the class's styles
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
    PCSZ font = nullptr; // PP_FONTNAMESIZE text, or null for the dialog's font
};

struct DialogTemplate {
    ULONG id;
    PCSZ title;
    ULONG style;      // WS_* | FS_* of the dialog frame
    ULONG frameFlags; // FCF_TITLEBAR, FCF_SYSMENU, FCF_DLGBORDER or FCF_SIZEBORDER...
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
    std::span<const DialogItem> items;
    PCSZ font = nullptr; // null for the desktop's dialog font
};

// Creates the dialog (not yet shown unless WS_VISIBLE) with pfnDlgProc as its procedure,
// sends WM_INITDLG with pCreateParams, and gives focus to the first tab stop unless the
// procedure replied TRUE to WM_INITDLG.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
HWND WinCreateDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc,
                  const DialogTemplate* pTemplate, PVOID pCreateParams);
// Shows the dialog and runs its modal loop until WinDismissDlg; gives the result.
ULONG WinProcessDlg(HWND hwndDlg);
// WinLoadDlg, WinProcessDlg and WinDestroyWindow; DID_ERROR when the dialog cannot be made.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
// Tab and the arrows move between controls, Enter presses the focused or the default push
// button, Escape and WM_CLOSE send WM_COMMAND DID_CANCEL, WM_COMMAND dismisses the dialog
// with the command's id.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);

// --- message boxes ----------------------------------------------------------------------

constexpr ULONG MB_OK = 0x0000;
constexpr ULONG MB_OKCANCEL = 0x0001;
constexpr ULONG MB_RETRYCANCEL = 0x0002;
constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
constexpr ULONG MB_YESNO = 0x0004;
constexpr ULONG MB_YESNOCANCEL = 0x0005;
constexpr ULONG MB_CANCEL = 0x0006;
constexpr ULONG MB_ENTER = 0x0007;
constexpr ULONG MB_ENTERCANCEL = 0x0008;
// Yes or Cancel, for a question whose No would lose something.
constexpr ULONG MB_YESCANCEL = 0x0009;
constexpr ULONG MB_BUTTONMASK = 0x000F;
constexpr ULONG MB_NOICON = 0x0000;
constexpr ULONG MB_ICONQUESTION = 0x0010;
constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
constexpr ULONG MB_ICONASTERISK = 0x0030;
constexpr ULONG MB_ICONHAND = 0x0040;
constexpr ULONG MB_ICONMASK = 0x00F0;
constexpr ULONG MB_QUERY = MB_ICONQUESTION;
constexpr ULONG MB_WARNING = MB_ICONEXCLAMATION;
constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
constexpr ULONG MB_CRITICAL = MB_ICONHAND;
constexpr ULONG MB_ERROR = MB_ICONHAND;
constexpr ULONG MB_DEFBUTTON1 = 0x0000;
constexpr ULONG MB_DEFBUTTON2 = 0x0100;
constexpr ULONG MB_DEFBUTTON3 = 0x0200;
constexpr ULONG MB_APPLMODAL = 0x0000;
constexpr ULONG MB_SYSTEMMODAL = 0x1000;
constexpr ULONG MB_HELP = 0x2000;
constexpr ULONG MB_MOVEABLE = 0x4000;

constexpr ULONG MBID_OK = 1;
constexpr ULONG MBID_CANCEL = 2;
constexpr ULONG MBID_ABORT = 3;
constexpr ULONG MBID_RETRY = 4;
constexpr ULONG MBID_IGNORE = 5;
constexpr ULONG MBID_YES = 6;
constexpr ULONG MBID_NO = 7;
constexpr ULONG MBID_HELP = 8;
constexpr ULONG MBID_ENTER = 9;
constexpr ULONG MBID_ERROR = 0xFFFF;

// A modal box with the text, the caption ("Error" when null), the buttons and icon of
// flStyle; gives the MBID_* of the button pressed. Without an owner it is modal for the
// whole application.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

// --- file dialog ------------------------------------------------------------------------

constexpr ULONG CCHMAXPATH = 4096;

constexpr ULONG FDS_CENTER = 0x00000001;
constexpr ULONG FDS_CUSTOM = 0x00000002;
constexpr ULONG FDS_FILTERUNION = 0x00000004;
constexpr ULONG FDS_HELPBUTTON = 0x00000008;
constexpr ULONG FDS_APPLYBUTTON = 0x00000010;
constexpr ULONG FDS_PRELOAD_VOLINFO = 0x00000020;
constexpr ULONG FDS_MODELESS = 0x00000040;
constexpr ULONG FDS_INCLUDE_EAS = 0x00000080;
constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;
constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200;
constexpr ULONG FDS_MULTIPLESEL = 0x00000400;
constexpr ULONG FDS_ENABLEFILELB = 0x00000800;

struct FILEDLG {
    ULONG cbSize;
    ULONG fl; // FDS_*
    ULONG_PTR ulUser;
    LONG lReturn; // DID_OK or DID_CANCEL
    LONG lSRC;
    PSZ pszTitle; // null: the dialog's own title
    PSZ pszOKButton;
    PFNWP pfnDlgProc;
    // Named filters offered after the patterns of szFullFile ("CSV file (*.csv)"), ended by
    // a null; pszIType names the one selected first (null: the patterns) and, after OK,
    // points to the entry of the list the user left selected (null for any other filter).
    PSZ pszIType;
    PSZ* papszITypeList;
    PSZ pszIDrive;
    PSZ* papszIDriveList;
    HMODULE hMod;
    // In: a file name, or patterns separated by ";" (with an optional folder before them)
    // that filter the list. Out, after OK: the full name chosen; unchanged after Cancel.
    CHAR szFullFile[CCHMAXPATH];
    PSZ* papszFQFilename;
    ULONG ulFQFCount;
    USHORT usDlgId;
    SHORT x;
    SHORT y;
    SHORT sEAType;
};
using PFILEDLG = FILEDLG*;

// The desktop's file dialog (the same one looks alike everywhere), modal for its owner.
// Gives a non-zero value when it could be shown; lReturn tells the button pressed.
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
