// The default processing of messages, which every procedure chain ends with.

#include "pm/detail/core.h"
#include "pm/detail/paint.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"
#include "pm/drag.h"
#include "pm/gpi.h"

#include <QWidget>
#include <cstring>

using namespace pm::detail;

namespace pm::detail {

// The text a window keeps in its record, for the window parameters messages.
MRESULT DefaultWindowParams(Window& w, ULONG msg, WNDPARAMS* wp) {
    if (wp == nullptr) {
        return MRFROMLONG(FALSE);
    }
    if (msg == WM_SETWINDOWPARAMS) {
        // Without WPM_TEXT a set request changes nothing, yet still replies TRUE. A null pszText
        // with the flag empties the text.
        if ((wp->fsStatus & WPM_TEXT) != 0) {
            w.text.assign(wp->pszText != nullptr ? wp->pszText : "",
                          wp->pszText != nullptr ? std::strlen(wp->pszText) : 0);
        }
        return MRFROMLONG(TRUE);
    }
    // cchText works both ways here: it goes in as the size of the caller's buffer and comes back
    // as CopyOut's result. WPM_TEXT wins when both flags are set, so the full length is reported
    // only when WPM_CCHTEXT comes without it.
    if ((wp->fsStatus & WPM_TEXT) != 0) {
        wp->cchText = static_cast<ULONG>(
            CopyOut(std::string_view(w.text), static_cast<LONG>(wp->cchText), wp->pszText));
    } else if ((wp->fsStatus & WPM_CCHTEXT) != 0) {
        wp->cchText = static_cast<ULONG>(w.text.size());
    }
    return MRFROMLONG(TRUE);
}

} // namespace pm::detail

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    switch (msg) {
    case WM_CLOSE:
        // Posted rather than sent, so the close returns before the quit is taken from the queue.
        // The window itself is not destroyed here.
        WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
        return nullptr;
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_ERASEBACKGROUND:
        return MRFROMLONG(FALSE);
    case WM_CHAR: {
        // Keys nobody here wants go on to the owner (how dialogs see Tab, Enter, Escape); an
        // owner chain that loops back stops.
        static int depth = 0;
        // The counter is shared by all windows because each hop re-enters this function for
        // another one. If A and B own each other, the key bounces between them until 32 sends are
        // nested, then the innermost call replies FALSE and that reply travels back out.
        if (w->owner != NULLHANDLE && w->owner != hwnd && depth < 32) {
            ++depth;
            MRESULT r = WinSendMsg(w->owner, msg, mp1, mp2);
            --depth;
            return r;
        }
        return MRFROMLONG(FALSE);
    }
    case WM_MOUSEMOVE:
        // A move that gets this far was not given a pointer by the window's procedure, so an
        // application window drops a shape left from earlier. Built-in classes keep the cursor
        // their widget set.
        if (!w->cls->builtin && w->widget->cursor().shape() != Qt::ArrowCursor) {
            w->widget->unsetCursor();
        }
        return MRFROMLONG(TRUE);
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
    case WM_BUTTON3DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON2UP:
    case WM_BUTTON3UP:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON2DBLCLK:
    case WM_BUTTON3DBLCLK:
        return MRFROMLONG(FALSE);
    case WM_CONTROLPOINTER:
        // The pointer proposed in mp2 is handed back unchanged, which accepts it.
        return mp2;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        return DefaultWindowParams(*w, msg, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    case WM_PRESPARAMCHANGED:
        ApplyPresParams(*w);
        return nullptr;
    case WM_HITTEST:
        return MRFROMSHORT(HT_NORMAL);
    case DM_DRAGOVER:
        // A window that does not handle drags refuses them outright.
        return MRFROM2SHORT(DOR_NEVERDROP, 0);
    case DM_DROP:
    case DM_DRAGLEAVE:
        return nullptr;
    case WM_QUERYBORDERSIZE:
        if (auto* p = static_cast<POINTL*>(PVOIDFROMMP(mp1))) {
            p->x = 0;
            p->y = 0;
        }
        return MRFROMLONG(TRUE);
    default:
        return nullptr;
    }
}
