#pragma once

// Keys between Qt's events and WM_CHAR.

#include "pm/types.h"

#include <QKeyEvent>
#include <memory>

namespace pm::detail {

// WM_CHAR's parameters for a Qt key event; false for keys that have no meaning here.
bool KeyToMessage(const QKeyEvent& e, MPARAM* mp1, MPARAM* mp2);
// The Qt key event a WM_CHAR stands for, or null.
std::unique_ptr<QKeyEvent> MessageToKey(MPARAM mp1, MPARAM mp2);
Qt::KeyboardModifiers ModifiersFromShiftState(USHORT kc);
int QtKeyFromVk(USHORT vk, bool* keypad);
// The window whose WM_MOUSEMOVE is being handled now, or NULLHANDLE.
HWND MouseMoveTarget();

} // namespace pm::detail
