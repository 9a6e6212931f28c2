#pragma once

// What every modal loop does to its owner: the owner's window is disabled while the loop
// runs and active again afterwards. A pointer capture held inside the owner's window is
// suspended meanwhile: a disabled window sees no mouse input, so it could neither use nor
// give up the capture, and the loop's own windows would never see the mouse.

#include "pm/detail/core.h"

#include <QWidget>

namespace detail {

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
            const HWND capture = WinQueryCapture(HWND_DESKTOP);
            if (capture != NULLHANDLE && (capture == top_ || WinIsChild(capture, top_))) {
                capture_ = capture;
                WinSetCapture(HWND_DESKTOP, NULLHANDLE);
            }
            WinEnableWindow(top_, FALSE);
            disabled_ = true;
        }
    }
    ~OwnerDisabled() {
        // Given back as it was, unless the window went or another took the pointer since.
        if (capture_ != NULLHANDLE && FindWindow(capture_) != nullptr &&
            WinQueryCapture(HWND_DESKTOP) == NULLHANDLE) {
            WinSetCapture(HWND_DESKTOP, capture_);
        }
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
    HWND capture_ = NULLHANDLE;
    bool disabled_ = false;
};

} // namespace detail
