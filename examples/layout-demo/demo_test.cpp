// The demo as a user sees it, with a screenshot in the build's artifacts folder.

#include "demo.h"
#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"
#include "resources/command_ids.h"

#include <gtest/gtest.h>

namespace {

using LayoutDemo = pmtest::WindowSystemTest;

TEST_F(LayoutDemo, AToolbarButtonReachesTheStatusLine) {
    HWND toolbar = NULLHANDLE;
    const HWND frame = CreateLayoutDemo(hab, &toolbar);
    ASSERT_NE(frame, NULLHANDLE);
    ASSERT_NE(toolbar, NULLHANDLE);
    WinSetWindowPos(frame, NULLHANDLE, 40, 40, 640, 420, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    pmtest::RunUntilIdle();
    const HWND save = WinWindowFromID(toolbar, IDM_SAVE);
    pmtest::MoveMouse(save, 16, 16);
    pmtest::Click(save, 16, 16);
    pmtest::RunFor(800); // and the hint shows meanwhile
    char status[32];
    WinQueryWindowText(CellWindowFromId(frame, kDemoStatus), sizeof status, status);
    EXPECT_STREQ(status, "Command 205");
    EXPECT_TRUE(
        pmtest::GrabScreenPng(RECTL{20, 0, 700, 480}, pmtest::ArtifactPath("layout-demo.png")));
}

} // namespace
