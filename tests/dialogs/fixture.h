#pragma once

// What the dialog tests share: the window system with the application's resources, a main
// window that owns the dialogs, and helpers that read the dialogs' controls.

#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"
#include "resources/resources.h"

#include <gtest/gtest.h>
#include <string>

class DialogsTest : public pmtest::WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        RegisterApplicationResources();
        WinRegisterClass(hab, "Dialogs.Test.Client", WinDefWindowProc, 0, 4);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_TASKLIST;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Dialogs.Test.Client", "Corvane", 0,
                                   NULLHANDLE, 100, &client);
        WinSetWindowPos(frame, NULLHANDLE, 40, 40, 700, 600, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        WindowSystemTest::TearDown();
    }

    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

inline HWND Item(HWND dialog, ULONG id) {
    return WinWindowFromID(dialog, id);
}

inline std::string TextOf(HWND window) {
    std::string text(static_cast<std::size_t>(WinQueryWindowTextLength(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        WinQueryWindowText(window, static_cast<LONG>(text.size()), text.data())));
    return text;
}

// Replaces the text of an entry field as a user would: select all, delete, type.
inline void Retype(HWND field, const std::string& text) {
    WinSetFocus(HWND_DESKTOP, field);
    pmtest::ClearText(field);
    pmtest::TypeText(field, text);
}

// Saves a picture of the dialog into the build's artifacts.
inline void Screenshot(HWND dialog, const std::string& name) {
    pmtest::RunUntilIdle();
    EXPECT_TRUE(pmtest::GrabPng(dialog, pmtest::ArtifactPath(name)));
}
