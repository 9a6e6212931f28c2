/*
 * Holds the helpers the dialogs have in common: fixed-size text buffers, spin buttons, the file
 * dialog, drop targets and icon handles. Icons a dialog loads are gathered in one list and freed
 * together by ReleaseKeptIcons when the dialog is destroyed, so a handle put there must not be
 * freed elsewhere.
 */
#include "dialogs/shared.h"

#include "base/wipe.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "pm/drag.h"
#include "resources/dialog_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace dialogs::detail {

PFNWP DialogTargetPreviousProc = nullptr;

namespace {

struct KeptIcon {
    HPOINTER icon;
    bool fileIcon; // else a pointer resource
};
std::vector<KeptIcon> g_kept;

} // namespace

void KeepPointer(HPOINTER pointer) {
    // Null handles are left out, so callers can pass on the result of a failed load without
    // testing it.
    if (pointer != NULLHANDLE) {
        g_kept.push_back({pointer, false});
    }
}

void KeepFileIcon(HPOINTER icon) {
    if (icon != NULLHANDLE) {
        g_kept.push_back({icon, true});
    }
}

void ReleaseKeptIcons() {
    for (const KeptIcon& kept : g_kept) {
        if (kept.fileIcon) {
            WinFreeFileIcon(kept.icon);
        } else {
            WinDestroyPointer(kept.icon);
        }
    }
    // Emptied so that the next dialog's release does not free the same handles again.
    g_kept.clear();
}

HPOINTER KeptBlankIcon() {
    const HPOINTER blank = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IDP_BLANK_ICON);
    KeepPointer(blank);
    return blank;
}

char* AllocateDialogBuffer() {
    return new char[kDialogBufferSize]();
}

void CopyToDialogBuffer(char* buffer, std::string_view text) {
    // One byte is held back for the zero: of a text of 5000 bytes 4095 are copied, and the zero
    // goes to index 4095.
    const std::size_t n = std::min<std::size_t>(text.size(), kDialogBufferSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void ClearDialogBuffer(char* buffer) {
    SecureWipe(buffer, kDialogBufferSize);
}

std::string BrowseForFile(HWND dialog, const char* title, const std::string& initial) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    // The dialog structure takes pointers to writable text, so these copies must live until
    // WinFileDlg returns.
    std::string titleText = title;
    std::string button = "Choose";
    fd.pszTitle = titleText.data();
    fd.pszOKButton = button.data();
    std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s", initial.c_str());
    WinFileDlg(HWND_DESKTOP, dialog, &fd);
    return fd.lReturn == DID_OK ? std::string(fd.szFullFile) : std::string();
}

LONG SpinButtonValue(HWND dialog, ULONG id) {
    LONG value = 0;
    WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(&value),
                      MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    return value;
}

void SetSpinButton(HWND dialog, ULONG id, LONG lowest, LONG highest, LONG value) {
    // The range comes first, since the value is checked against it. The message takes the upper
    // limit before the lower.
    WinSendDlgItemMsg(dialog, id, SPBM_SETLIMITS, MPFROMLONG(static_cast<ULONG>(highest)),
                      MPFROMLONG(static_cast<ULONG>(lowest)));
    WinSendDlgItemMsg(dialog, id, SPBM_SETCURRENTVALUE, MPFROMLONG(static_cast<ULONG>(value)),
                      MPVOID);
}

MRESULT AcceptDrop() {
    return MRFROM2SHORT(DOR_DROP, DO_MOVE);
}

SWP DropRectangle(HWND dialog, ULONG id) {
    SWP swp{};
    WinQueryWindowPos(WinWindowFromID(dialog, id), &swp);
    return swp;
}

bool PointerInside(HWND dialog, MPARAM mp2, const SWP& r) {
    // The cast to SHORT keeps the sign of coordinates left of or below the desktop's origin.
    POINTL pt{static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2))};
    WinMapWindowPoints(HWND_DESKTOP, dialog, &pt, 1);
    return r.x <= pt.x && pt.x <= r.x + r.cx && r.y <= pt.y && pt.y <= r.y + r.cy;
}

} // namespace dialogs::detail
