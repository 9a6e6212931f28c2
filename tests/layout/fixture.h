#pragma once

#include "layout/cell.h"
#include "layout/toolbar.h"
#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"
#include "resources/resources.h"

#include <QImage>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Where a window lies in its parent.
struct Place {
    LONG x, y, cx, cy;
    bool operator==(const Place&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Place& p) {
    return os << "(" << p.x << ", " << p.y << ") " << p.cx << " by " << p.cy;
}

// An anchor block, a queue, the layout classes and the application's resources per test.
class LayoutTest : public pmtest::WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        RegisterApplicationResources();
        InitializeLayoutKit();
        ASSERT_TRUE(RegisterLayoutClasses(hab));
        WinRegisterClass(hab, "Test.Leaf", LeafProc, CS_SIZEREDRAW, 4);
    }

    static MRESULT LeafProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    static SWP Pos(HWND hwnd) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }

    static Place PlaceOf(HWND hwnd) {
        const SWP s = Pos(hwnd);
        return Place{s.x, s.y, s.cx, s.cy};
    }

    // The window's lower-left corner in desktop coordinates.
    static POINTL Origin(HWND hwnd) {
        POINTL p{0, 0};
        WinMapWindowPoints(hwnd, HWND_DESKTOP, &p, 1);
        return p;
    }

    // The window as shown; pixels addressed from its lower left.
    static QImage Shot(HWND hwnd, const std::string& name) {
        const std::string path = pmtest::ArtifactPath(name);
        EXPECT_TRUE(pmtest::GrabPng(hwnd, path));
        return QImage(QString::fromStdString(path));
    }
    static QRgb At(const QImage& image, int x, int y) {
        return image.pixel(x, image.height() - 1 - y) & 0xFFFFFF;
    }
};

// The colours of the indices the kit draws with.
inline QRgb Rgb(LONG index) {
    switch (index) {
    case CLR_WHITE:
        return 0xFFFFFF;
    case CLR_BLACK:
        return 0x000000;
    case CLR_DARKGRAY:
        return 0x808080;
    case CLR_PALEGRAY:
        return 0xCCCCCC;
    default:
        ADD_FAILURE() << "no colour for index " << index;
        return 0;
    }
}
