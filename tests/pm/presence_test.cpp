// The user's presence: when the last input came, and whether a modal loop runs.

#include "fixture.h"

namespace {

class PresenceTest : public PmTest {};

TEST_F(PresenceTest, KeysAndTheMouseCountAsInputTimersAndMessagesDoNot) {
    const HWND window = MakeWindow(PlainProc, HWND_DESKTOP, 20, 20, 200, 120);
    // At 10 ms the timer comes due several times within the 60 ms run below.
    WinStartTimer(hab, window, 1, 10);
    pmtest::RunUntilIdle();
    const ULONG before = WinQueryInputTime(hab);
    pmtest::RunFor(60);
    WinPostMsg(window, WM_USER, MPVOID, MPVOID);
    pmtest::RunUntilIdle();
    EXPECT_EQ(WinQueryInputTime(hab), before) << "timers and posted messages are not the user";
    // The clock has moved on, so the unchanged input time is not just a clock standing still.
    EXPECT_GE(WinGetCurrentTime(hab), before + 60);

    struct Input {
        const char* name;
        void (*act)(HWND);
    };
    const Input inputs[] = {
        {"a key", [](HWND w) { pmtest::PressChar(w, 'x'); }},
        {"a click", [](HWND w) { pmtest::Click(w, 10, 10); }},
        {"the mouse moving", [](HWND w) { pmtest::MoveMouse(w, 30, 30); }},
    };
    for (const Input& input : inputs) {
        // The pause sets each input apart from the one before, whose time would then be too old to
        // pass as this one's.
        pmtest::RunFor(20);
        const ULONG now = WinGetCurrentTime(hab);
        input.act(window);
        EXPECT_GE(WinQueryInputTime(hab), now) << input.name;
        EXPECT_LE(WinQueryInputTime(hab), WinGetCurrentTime(hab)) << input.name;
    }
    EXPECT_EQ(WinQueryInputTime(NULLHANDLE), 0u);
}

TEST_F(PresenceTest, ModalLoopsAreCountedWhileTheyRun) {
    EXPECT_EQ(WinQueryModalLoops(hab), 0u);
    // A value that no check expects, so a handler that never ran would show.
    ULONG during = 99;
    // Queued first, because WinMessageBox does not return until the box is answered.
    pmtest::AnswerMessageBox(MBID_OK);
    // The box's loop runs the queue: a message posted before it is handled inside it.
    const HWND window = MakeWindow([](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_USER) {
            *static_cast<ULONG*>(PVOIDFROMMP(mp1)) = WinQueryModalLoops(WinQueryAnchorBlock(hwnd));
            return nullptr;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    });
    // The pointer to the local stays valid, since the message is handled before WinMessageBox
    // returns.
    WinPostMsg(window, WM_USER, MPFROMP(&during), MPVOID);
    WinMessageBox(HWND_DESKTOP, NULLHANDLE, "text", "title", 0, MB_OK);
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(WinQueryModalLoops(hab), 0u);
}

} // namespace
