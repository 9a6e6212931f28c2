// Exceptions that window procedures raise stop where events enter the window system: from
// Qt's events and from dispatched messages. The first is shown and the program goes on; a
// second within the same handling ends it, after the application's last chance.
#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr ULONG WM_FAIL = WM_USER + 1;
constexpr ULONG WM_FAIL_TWICE = WM_USER + 2;

int g_handled = 0;

MRESULT FailingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_FAIL:
        throw std::runtime_error("the procedure failed");
    case WM_FAIL_TWICE:
        // Another failing message waits: the error box's loop dispatches it while the first
        // failure is being handled.
        WinPostMsg(hwnd, WM_FAIL, MPVOID, MPVOID);
        throw std::runtime_error("the first failure");
    case WM_BUTTON1DOWN:
        throw std::logic_error("the click failed");
    case WM_USER:
        ++g_handled;
        return MRFROMLONG(42);
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

using ExceptionBoundary = PmTest;

TEST_F(ExceptionBoundary, AFailingDispatchedMessageIsShownAndTheProgramGoesOn) {
    const HWND w = MakeWindow(FailingProc);
    ASSERT_TRUE(WinPostMsg(w, WM_FAIL, MPVOID, MPVOID));
    QMSG qmsg{};
    ASSERT_TRUE(WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE));
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    EXPECT_EQ(WinDispatchMsg(hab, &qmsg), nullptr);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, "the procedure failed");
    EXPECT_EQ(seen.title, "Error Message");
    EXPECT_EQ(seen.style, MB_CANCEL | MB_ERROR);

    // The next failure is a new handling: shown again, not the end.
    g_handled = 0;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    WinPostMsg(w, WM_FAIL, MPVOID, MPVOID);
    WinPostMsg(w, WM_USER, MPVOID, MPVOID);
    while (WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) {
        WinDispatchMsg(hab, &qmsg);
    }
    EXPECT_EQ(seen.count, 2);
    EXPECT_EQ(g_handled, 1) << "messages after the failure are handled as ever";
}

TEST_F(ExceptionBoundary, AFailingQtEventIsShownAndTheWindowStaysUsable) {
    const HWND w = MakeWindow(FailingProc, HWND_DESKTOP, 10, 10, 120, 80);
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    pmtest::Click(w, 20, 20);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, "the click failed");
    EXPECT_EQ(WinSendMsg(w, WM_USER, MPVOID, MPVOID), MRFROMLONG(42));
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    pmtest::Click(w, 20, 20);
    EXPECT_EQ(seen.count, 2) << "a later click is a handling of its own";
}

void LastChance() {
    std::fprintf(stderr, "the last chance ran\n");
}

TEST_F(ExceptionBoundary, ASecondFailureInOneHandlingEndsTheProgramAfterTheLastChance) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const HWND w = MakeWindow(FailingProc);
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(LastChance);
            pmtest::AnswerMessageBox(MBID_CANCEL);
            WinPostMsg(w, WM_FAIL_TWICE, MPVOID, MPVOID);
            QMSG qmsg{};
            WinPeekMsg(hab, &qmsg, NULLHANDLE, 0, 0, PM_REMOVE);
            WinDispatchMsg(hab, &qmsg);
            std::fprintf(stderr, "still running\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "corvane: the procedure failed\nthe last chance ran\n");
}

} // namespace
