#pragma once

// What every modal loop does to its owner: the owner's window is disabled while the loop
// runs and active again afterwards. (The pointer capture is the loop's own business: see
// ModalLoop::Run.)

#include "pm/detail/core.h"

#include <QWidget>

namespace pm::detail {

// The top-level window a window belongs to (itself when it is one).
inline HWND TopLevelOf(HWND hwnd) {
    for (HWND h = hwnd; h != NULLHANDLE;) {
        const HWND parent = WinQueryWindow(h, QW_PARENT);
        if (parent == HWND_DESKTOP || parent == HWND_OBJECT || parent == NULLHANDLE) {
            return h;
        }
        h = parent;
    }
    return NULLHANDLE;
}

class OwnerDisabled {
public:
    explicit OwnerDisabled(HWND top) : top_(top) {
        if (top_ != NULLHANDLE && WinIsWindowEnabled(top_)) {
            WinEnableWindow(top_, FALSE);
            disabled_ = true;
        }
    }
    ~OwnerDisabled() {
        if (disabled_ && FindWindow(top_) != nullptr) {
            WinEnableWindow(top_, TRUE);
            if (Window* w = FindWindow(top_); w != nullptr && w->widget->isVisible()) {
                w->widget->activateWindow();
            }
        }
    }
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

private:
    HWND top_;
    bool disabled_ = false;
};

} // namespace pm::detail
