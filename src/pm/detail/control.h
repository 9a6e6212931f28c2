#pragma once

// What the built-in controls share: notifications to the owner and the default handling of
// input, painting and window parameters.

#include "pm/controls.h"
#include "pm/detail/core.h"
#include "pm/detail/state.h"

namespace pm::detail {

// WM_CONTROL (id, code) to the owner, on behalf of the control.
inline void NotifyOwner(HWND hwnd, USHORT code, MPARAM mp2 = nullptr) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr || w->owner == NULLHANDLE) {
        return;
    }
    RouteScope scope;
    WinSendMsg(w->owner, WM_CONTROL, MPFROM2SHORT(static_cast<USHORT>(w->id), code),
               mp2 != nullptr ? mp2 : MPFROMHWND(hwnd));
}

// Keys a control leaves alone go to its owner; Tab and Backtab never reach Qt, which would
// move the focus by its own rules.
inline MRESULT ControlChar(HWND hwnd, MPARAM mp1, MPARAM mp2, bool passTab = true) {
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT vk = SHORT2FROMMP(mp2);
    const bool tab = (fs & KC_VIRTUALKEY) != 0 && (vk == VK_TAB || vk == VK_BACKTAB);
    // Alt with a key is a mnemonic or an accelerator, never text.
    const bool alt = (fs & KC_ALT) != 0 && (fs & KC_CTRL) == 0;
    if (!(tab && passTab) && !alt && RunQtBase(hwnd, WM_CHAR, mp1, mp2)) {
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
}

// Input and painting for a built-in control: Qt's own handling, else the default.
inline bool IsQtHandled(ULONG msg) {
    return msg == WM_PAINT || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) ||
           msg == WM_CONTEXTMENU;
}

inline MRESULT ControlDefault(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CHAR) {
        return ControlChar(hwnd, mp1, mp2);
    }
    if (IsQtHandled(msg)) {
        return MRFROMLONG(RunQtBase(hwnd, msg, mp1, mp2) ? TRUE : FALSE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

template <class T>
T* WidgetOf(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    return w != nullptr ? dynamic_cast<T*>(w->widget) : nullptr;
}

MRESULT DefaultWindowParams(Window& w, ULONG msg, WNDPARAMS* wp);

} // namespace pm::detail
