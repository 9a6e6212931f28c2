/*
 * Gives the window tests a base class that makes a window straight from a procedure, and a
 * procedure that passes its messages to the default one.
 */
#pragma once

#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class PmTest : public pmtest::WindowSystemTest {
protected:
    // A top-level plain window of a class whose procedure is proc.
    HWND MakeWindow(PFNWP proc, HWND parent = HWND_DESKTOP, LONG x = 0, LONG y = 0, LONG cx = 100,
                    LONG cy = 100, ULONG id = 1, ULONG style = WS_VISIBLE) {
        // The procedure's address is part of the class name, so different procedures cannot end up
        // sharing a class.
        const std::string cls = "Test.Class." + std::to_string(reinterpret_cast<ULONG_PTR>(proc));
        WinRegisterClass(hab, cls.c_str(), proc, CS_SIZEREDRAW, 8);
        return WinCreateWindow(parent, cls.c_str(), "", style, x, y, cx, cy, NULLHANDLE, HWND_TOP,
                               id, nullptr, nullptr);
    }
};

inline MRESULT PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
