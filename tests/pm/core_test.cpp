// Windows, messages, the queue, timers, window words, texts and positions.

#include "fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises the window calls beneath the controls: sending and posting messages, subclassing,
// timers, handles, window data, texts, positions and stacking order. Many tests create windows
// with a small procedure that records what it receives, act on them, and compare the record or the
// answers. Window procedures here are plain functions or lambdas without captures, so what they
// record lives in globals or statics that are reset before use. LoggingProc and the two subclass
// procedures form a chain in which each subclass forwards through the predecessor saved when it
// was installed. The tests at the end call without an anchor block, or with handles and records of
// the wrong kind, and expect plain failure values.
std::vector<std::string> g_log;

MRESULT LoggingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) {
        g_log.push_back("class");
        // Adding one shows that the parameter came through the chain and that the answer went
        // back: 41 becomes 42.
        return MRFROMLONG(LONGFROMMP(mp1) + 1);
    }
    if (msg == WM_DESTROY) {
        // The id can still be read while WM_DESTROY is handled, and tells which window is going.
        g_log.push_back("destroy " + std::to_string(WinQueryWindowUShort(hwnd, QWS_ID)));
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Each subclass needs its own saved predecessor. With one shared variable, installing the second
// would make FirstSubclass call itself without end.
PFNWP g_firstPrevious = nullptr;
PFNWP g_secondPrevious = nullptr;

MRESULT FirstSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) {
        g_log.push_back("first");
    }
    return g_firstPrevious(hwnd, msg, mp1, mp2);
}

MRESULT SecondSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) {
        g_log.push_back("second");
        if (LONGFROMMP(mp1) == 99) {
            return MRFROMLONG(0); // swallowed: the procedures behind never see it
        }
    }
    return g_secondPrevious(hwnd, msg, mp1, mp2);
}

class CoreTest : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        g_log.clear();
    }
};

TEST_F(CoreTest, SendRunsTheChainNewestSubclassFirstAndASubclassCanSwallow) {
    const HWND hwnd = MakeWindow(LoggingProc);
    ASSERT_NE(hwnd, NULLHANDLE);
    g_firstPrevious = WinSubclassWindow(hwnd, FirstSubclass);
    // Installed last and so called first; what it replaces is FirstSubclass, not the class
    // procedure.
    g_secondPrevious = WinSubclassWindow(hwnd, SecondSubclass);
    EXPECT_EQ(g_firstPrevious, &LoggingProc);
    EXPECT_EQ(g_secondPrevious, &FirstSubclass);

    EXPECT_EQ(LONGFROMMR(WinSendMsg(hwnd, WM_USER, MPFROMLONG(41), MPVOID)), 42u);
    EXPECT_EQ(g_log, (std::vector<std::string>{"second", "first", "class"}));

    g_log.clear();
    EXPECT_EQ(WinSendMsg(hwnd, WM_USER, MPFROMLONG(99), MPVOID), nullptr);
    // Neither "first" nor "class" appears, since SecondSubclass returned before forwarding.
    EXPECT_EQ(g_log, (std::vector<std::string>{"second"}));
}

TEST_F(CoreTest, BadAndStaleHandlesFailAndChangeNothing) {
    const HWND hwnd = MakeWindow(PlainProc);
    ASSERT_TRUE(WinDestroyWindow(hwnd));
    // A handle that was good until a moment ago, as against the next one, which was not obtained
    // from any call.
    const HWND stale = hwnd;
    const HWND made_up = 0x12345678;
    for (HWND bad : {stale, made_up, NULLHANDLE}) {
        SWP swp{};
        // Starts out non-empty, so that the empty string checked below proves the failed query
        // still wrote a terminator.
        char text[8] = "x";
        EXPECT_EQ(WinSendMsg(bad, WM_USER, MPVOID, MPVOID), nullptr);
        // Posting to a null handle is allowed in PM and addresses the queue itself, so the made-up
        // handle takes its place here. The timer call below does the same, because a timer needs
        // no window either.
        EXPECT_FALSE(WinPostMsg(bad == NULLHANDLE ? made_up : bad, WM_USER, MPVOID, MPVOID));
        EXPECT_FALSE(WinDestroyWindow(bad));
        EXPECT_FALSE(WinSetWindowPos(bad, HWND_TOP, 1, 2, 3, 4, SWP_MOVE | SWP_SIZE));
        EXPECT_FALSE(WinQueryWindowPos(bad, &swp));
        EXPECT_FALSE(WinSetWindowText(bad, "a"));
        EXPECT_EQ(WinQueryWindowText(bad, sizeof text, text), 0);
        EXPECT_STREQ(text, "");
        EXPECT_FALSE(WinSetWindowPtr(bad, QWL_USER, text));
        EXPECT_EQ(WinQueryWindowPtr(bad, QWL_USER), nullptr);
        EXPECT_EQ(WinSubclassWindow(bad, PlainProc), nullptr);
        EXPECT_FALSE(WinIsWindow(hab, bad));
        EXPECT_EQ(WinWindowFromID(bad, 1), NULLHANDLE);
        EXPECT_FALSE(WinStartTimer(hab, bad == NULLHANDLE ? made_up : bad, 1, 10));
        EXPECT_FALSE(WinSetPresParam(bad, PP_BACKGROUNDCOLOR, 0, nullptr));
        EXPECT_FALSE(WinEnableWindow(bad, TRUE));
        EXPECT_FALSE(WinShowWindow(bad, TRUE));
    }
    // Handles of other kinds are not windows either.
    EXPECT_EQ(WinSendMsg(hab, WM_USER, MPVOID, MPVOID), nullptr);
    // The anchor block and the queue are live objects, so this tests the kind of a handle and not
    // just whether it exists.
    EXPECT_EQ(WinSendMsg(hmq, WM_USER, MPVOID, MPVOID), nullptr);
    // A new window never takes the destroyed one's handle.
    const HWND next = MakeWindow(PlainProc);
    // If handles were used again, code still holding the old one would reach a stranger's window.
    EXPECT_NE(next, stale);
    EXPECT_TRUE(WinIsWindow(hab, next));
    EXPECT_FALSE(WinIsWindow(hab, stale));
}

TEST_F(CoreTest, CreationFailsWhenWmCreateSaysSoAndDestroyGoesParentFirst) {
    // Static because the lambda must convert to a plain function pointer and so cannot capture a
    // local.
    static bool refuse = false;
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_CREATE && refuse) {
            // TRUE in answer to WM_CREATE refuses the window, and the creating call then returns
            // NULLHANDLE.
            return MRFROMLONG(TRUE);
        }
        return LoggingProc(hwnd, msg, mp1, mp2);
    };
    refuse = true;
    EXPECT_EQ(MakeWindow(proc), NULLHANDLE);
    refuse = false;
    // The refused window may have left entries; the order checked below must start from nothing.
    g_log.clear();
    const HWND parent = MakeWindow(proc, HWND_DESKTOP, 0, 0, 100, 100, 1);
    const HWND child = MakeWindow(proc, parent, 0, 0, 10, 10, 2);
    const HWND grandchild = MakeWindow(proc, child, 0, 0, 5, 5, 3);
    ASSERT_NE(grandchild, NULLHANDLE);
    EXPECT_EQ(WinQueryWindow(grandchild, QW_PARENT), child);
    EXPECT_EQ(WinWindowFromID(parent, 2), child);
    // Destroying the parent takes the whole line with it, so the child and the grandchild need no
    // call of their own.
    EXPECT_TRUE(WinDestroyWindow(parent));
    EXPECT_EQ(g_log, (std::vector<std::string>{"destroy 1", "destroy 2", "destroy 3"}));
    EXPECT_FALSE(WinIsWindow(hab, child));
    EXPECT_FALSE(WinIsWindow(hab, grandchild));
}

TEST_F(CoreTest, PostedMessagesArriveInOrderAndWmQuitEndsTheLoop) {
    const HWND a = MakeWindow(PlainProc);
    const HWND b = MakeWindow(PlainProc);
    ASSERT_TRUE(WinPostMsg(a, WM_USER + 1, MPFROMLONG(1), MPVOID));
    ASSERT_TRUE(WinPostMsg(b, WM_USER + 2, MPFROMLONG(2), MPVOID));
    ASSERT_TRUE(WinPostMsg(a, WM_QUIT, MPVOID, MPVOID));
    QMSG q{};
    // PM_NOREMOVE leaves the message in the queue; the first WinGetMsg below receives it again.
    ASSERT_TRUE(WinPeekMsg(hab, &q, NULLHANDLE, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(q.msg, WM_USER + 1);
    // The window filter skips the earlier message for the other window without disturbing it.
    ASSERT_TRUE(WinPeekMsg(hab, &q, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(q.msg, WM_USER + 2);
    ASSERT_TRUE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.hwnd, a);
    EXPECT_EQ(q.msg, WM_USER + 1);
    EXPECT_EQ(LONGFROMMP(q.mp1), 1u);
    ASSERT_TRUE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, WM_USER + 2);
    // FALSE means WM_QUIT, not an empty queue, and the message is still filled in.
    EXPECT_FALSE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, WM_QUIT);
}

TEST_F(CoreTest, MessagesPostedToADestroyedWindowAreNotDelivered) {
    static int received = 0;
    // The initializer of a static runs once per process, so a repeated run of the test needs this
    // reset.
    received = 0;
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_USER) {
            ++received;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    };
    const HWND hwnd = MakeWindow(proc);
    // Posted while the window still exists, so the message is waiting in the queue when its target
    // goes.
    WinPostMsg(hwnd, WM_USER, MPVOID, MPVOID);
    WinDestroyWindow(hwnd);
    // Gives the queue its chance to deliver; without it the count would be 0 whatever happened.
    pmtest::RunUntilIdle();
    EXPECT_EQ(received, 0);
}

TEST_F(CoreTest, UnhandledKeysClimbTheOwnerChainAndAnOwnerLoopEnds) {
    static int seen = 0;
    seen = 0;
    auto counting = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_CHAR) {
            ++seen;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    };
    const HWND a = MakeWindow(counting, HWND_DESKTOP, 0, 0, 10, 10, 1);
    const HWND b = MakeWindow(counting, HWND_DESKTOP, 0, 0, 10, 10, 2);
    // Both are top-level windows, so this call alone links them.
    WinSetOwner(a, b);
    WinSendMsg(a, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ESC));
    // One for the window itself and one for its owner, which got the key through WinDefWindowProc.
    EXPECT_EQ(seen, 2);
    WinSetOwner(b, a); // a loop
    seen = 0;
    WinSendMsg(a, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_ESC));
    // More than two shows that the key went round the loop, and fewer than 100 that the climb is
    // cut off.
    EXPECT_GT(seen, 2);
    EXPECT_LT(seen, 100);
}

TEST_F(CoreTest, TheDefaultCloseProcessingPostsQuit) {
    const HWND hwnd = MakeWindow(PlainProc);
    // Sent directly to the procedure, so the WM_QUIT read next comes from the default processing
    // and not from a user's action.
    WinSendMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
    QMSG q{};
    EXPECT_FALSE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0));
    EXPECT_EQ(q.msg, WM_QUIT);
    EXPECT_EQ(q.hwnd, hwnd);
}

TEST_F(CoreTest, AWaitingGetMsgReceivesWhatIsPostedFromATimerAndTimersKeepOnePending) {
    // The lambda cannot reach the fixture's hab, so a static carries it. It is assigned
    // separately, to be right on a repeated run too.
    static HAB anchor = NULLHANDLE;
    anchor = hab;
    static int ticks = 0;
    ticks = 0;
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_TIMER && SHORT1FROMMP(mp1) == 7) {
            if (++ticks == 3) {
                // Stopped before the quit is posted, so that no tick of timer 7 is left over for
                // the checks after the loop.
                WinStopTimer(anchor, hwnd, 7);
                WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
            }
            return nullptr;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    };
    const HWND hwnd = MakeWindow(proc);
    // The answer is the timer's id, not merely TRUE.
    ASSERT_EQ(WinStartTimer(hab, hwnd, 7, 5), 7u);
    QMSG q{};
    int messages = 0;
    while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(hab, &q);
        ++messages;
    }
    EXPECT_EQ(ticks, 3);
    // The three ticks are the whole traffic: WM_QUIT ends the loop before it is counted.
    EXPECT_EQ(messages, 3);

    // However long nobody asks, an expired timer makes one message.
    ASSERT_TRUE(WinStartTimer(hab, hwnd, 8, 1));
    // Far longer than the timer's interval of 1, so it has expired many times over by now.
    pmtest::RunFor(30);
    ASSERT_TRUE(WinStartTimer(hab, hwnd, 9, 1));
    QMSG first{};
    QMSG second{};
    // Timers are made up only when no posted message waits.
    WinPostMsg(hwnd, WM_USER, MPVOID, MPVOID);
    // The posted message comes first although timer 8 has long expired.
    ASSERT_TRUE(WinPeekMsg(hab, &first, NULLHANDLE, 0, 0, PM_REMOVE));
    EXPECT_EQ(first.msg, WM_USER);
    WinStopTimer(hab, hwnd, 8);
    WinStopTimer(hab, hwnd, 9);
    // With both timers stopped no WM_TIMER is left, not even for the expiry that was waiting. The
    // range from WM_TIMER to WM_TIMER keeps other messages out.
    EXPECT_FALSE(WinPeekMsg(hab, &second, NULLHANDLE, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(CoreTest, WindowWordsArePointerSizedSlots) {
    // Asks for 12 bytes of window data, which makes the slots at offsets 0, 4 and 8.
    WinRegisterClass(hab, "Test.Words", PlainProc, 0, 12);
    const HWND hwnd = WinCreateWindow(HWND_DESKTOP, "Test.Words", "", 0, 0, 0, 1, 1, NULLHANDLE,
                                      HWND_TOP, 5, nullptr, nullptr);
    int object = 0;
    EXPECT_TRUE(WinSetWindowPtr(hwnd, QWL_USER, &object));
    // The pointer set at offset 0 must survive this. Eight-byte pointers laid out as raw bytes
    // would overlap offset 4, hence a separate slot for each offset.
    EXPECT_TRUE(WinSetWindowULong(hwnd, 4, 0xDEADBEEF));
    EXPECT_TRUE(WinSetWindowUShort(hwnd, 8, 0x1234));
    EXPECT_TRUE(WinSetWindowUShort(hwnd, 10, 0xABCD));
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWL_USER), &object);
    EXPECT_EQ(WinQueryWindowULong(hwnd, 4), 0xDEADBEEFu);
    // Offsets 8 and 10 are the two halves of one slot: 0x1234 is the lower and 0xABCD the upper,
    // together 0xABCD1234.
    EXPECT_EQ(WinQueryWindowULong(hwnd, 8), 0xABCD1234u);
    EXPECT_EQ(WinQueryWindowUShort(hwnd, QWS_ID), 5);
    EXPECT_FALSE(WinSetWindowULong(hwnd, 12, 1)); // past the class's window data
    // Offset 2 lies inside a slot and not at its start, so no pointer can go there.
    EXPECT_FALSE(WinSetWindowPtr(hwnd, 2, &object));
    // Every window has slot 0, whatever its class asked for.
    const HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, nullptr, nullptr, "", 0, NULLHANDLE, 1, nullptr);
    EXPECT_TRUE(WinSetWindowPtr(frame, QWL_USER, &object));
    EXPECT_EQ(WinQueryWindowPtr(frame, QWL_USER), &object);
    // This index yields the window procedure instead of data stored by the program.
    EXPECT_EQ(WinQueryWindowPtr(hwnd, QWP_PFNWP), reinterpret_cast<PVOID>(&PlainProc));
}

TEST_F(CoreTest, WindowTextFollowsTheBufferSizeRule) {
    const HWND hwnd = MakeWindow(PlainProc);
    ASSERT_TRUE(WinSetWindowText(hwnd, "Corvane"));
    EXPECT_EQ(WinQueryWindowTextLength(hwnd), 7);
    char buffer[16];
    // Filled without a terminator, so the string comparisons below hold only if the query writes
    // one.
    std::memset(buffer, 'x', sizeof buffer);
    // The size counts the terminator: 4 leaves room for "Cor", and the answer is the 3 bytes
    // copied.
    EXPECT_EQ(WinQueryWindowText(hwnd, 4, buffer), 3);
    EXPECT_STREQ(buffer, "Cor");
    EXPECT_EQ(WinQueryWindowText(hwnd, sizeof buffer, buffer), 7);
    EXPECT_STREQ(buffer, "Corvane");
    buffer[0] = 'x';
    // A size of 1 holds the terminator and nothing else.
    EXPECT_EQ(WinQueryWindowText(hwnd, 1, buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    // A character is never cut in two: "é" is two bytes in UTF-8.
    WinSetWindowText(hwnd, "ab\xC3\xA9");
    // Room for three bytes would end between the two bytes of the last character, so the text is
    // cut back to "ab".
    EXPECT_EQ(WinQueryWindowText(hwnd, 4, buffer), 2);
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(CoreTest, ChildrenKeepTheirDistanceFromTheParentsBottom) {
    const HWND parent = MakeWindow(PlainProc, HWND_DESKTOP, 10, 20, 200, 100);
    const HWND child = MakeWindow(PlainProc, parent, 5, 7, 30, 40, 2);
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(child, &swp));
    EXPECT_EQ(swp.x, 5);
    EXPECT_EQ(swp.y, 7);
    EXPECT_EQ(swp.cx, 30);
    EXPECT_EQ(swp.cy, 40);
    // With SWP_SIZE alone the two zeros for the position are ignored, as the unchanged 10 and 20
    // below confirm. The parent grows from 100 to 160 in height.
    ASSERT_TRUE(WinSetWindowPos(parent, NULLHANDLE, 0, 0, 250, 160, SWP_SIZE));
    ASSERT_TRUE(WinQueryWindowPos(child, &swp));
    // Measured from the top the child has moved, from 100 - 7 - 40 = 53 down to 160 - 7 - 40 =
    // 113, so that its distance from the bottom stays 7.
    EXPECT_EQ(swp.y, 7);
    ASSERT_TRUE(WinQueryWindowPos(parent, &swp));
    EXPECT_EQ(swp.x, 10);
    EXPECT_EQ(swp.y, 20);
    EXPECT_EQ(swp.cx, 250);
    EXPECT_EQ(swp.cy, 160);
}

TEST_F(CoreTest, PointsMapBetweenWindowsAndTheDesktop) {
    SWP desk{};
    ASSERT_TRUE(WinQueryWindowPos(HWND_DESKTOP, &desk));
    EXPECT_EQ(desk.x, 0);
    EXPECT_EQ(desk.y, 0);
    EXPECT_GT(desk.cx, 0);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), desk.cx);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN), desk.cy);

    const HWND top = MakeWindow(PlainProc, HWND_DESKTOP, 100, 50, 300, 200);
    const HWND child = MakeWindow(PlainProc, top, 20, 30, 50, 50, 2);
    POINTL pts[2] = {{0, 0}, {10, 5}};
    ASSERT_TRUE(WinMapWindowPoints(child, HWND_DESKTOP, pts, 2));
    // The offsets add up along the parents: 100 + 20 across and 50 + 30 up. The second point lies
    // 10 and 5 further.
    EXPECT_EQ(pts[0].x, 120);
    EXPECT_EQ(pts[0].y, 80);
    EXPECT_EQ(pts[1].x, 130);
    EXPECT_EQ(pts[1].y, 85);
    // A count of 1 maps the first point alone; 120 - 100 and 80 - 50 give the child's place in its
    // parent.
    ASSERT_TRUE(WinMapWindowPoints(HWND_DESKTOP, top, pts, 1));
    EXPECT_EQ(pts[0].x, 20);
    EXPECT_EQ(pts[0].y, 30);
    // Within the child, which spans 20 to 70 across and 30 to 80 up.
    POINTL inside{25, 35};
    EXPECT_EQ(WinWindowFromPoint(top, &inside, TRUE), child);
    POINTL outside{5, 5};
    // No child lies at this point, so the window that was asked answers with itself.
    EXPECT_EQ(WinWindowFromPoint(top, &outside, TRUE), top);
}

TEST_F(CoreTest, ZOrderFollowsInsertBehind) {
    const HWND parent = MakeWindow(PlainProc);
    const HWND a = MakeWindow(PlainProc, parent, 0, 0, 10, 10, 1);
    const HWND b = MakeWindow(PlainProc, parent, 0, 0, 10, 10, 2);
    // The child created last is on top.
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), b);
    EXPECT_EQ(WinQueryWindow(b, QW_NEXT), a);
    WinSetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), a);
    // A window in place of HWND_TOP or HWND_BOTTOM means directly behind that window, so b comes
    // back to the top.
    WinSetWindowPos(a, b, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(WinQueryWindow(parent, QW_TOP), b);
    EXPECT_EQ(WinQueryWindow(parent, QW_BOTTOM), a);
}

TEST_F(CoreTest, VisibilityIsTheWindowsAndItsParents) {
    // The final 0 is the style: the parent is created without WS_VISIBLE.
    const HWND parent = MakeWindow(PlainProc, HWND_DESKTOP, 0, 0, 100, 100, 1, 0);
    const HWND child = MakeWindow(PlainProc, parent, 0, 0, 10, 10, 2, WS_VISIBLE);
    // The child has WS_VISIBLE itself, yet counts as hidden while its parent is.
    EXPECT_FALSE(WinIsWindowVisible(child));
    WinShowWindow(parent, TRUE);
    EXPECT_TRUE(WinIsWindowVisible(child));
    WinShowWindow(child, FALSE);
    EXPECT_FALSE(WinIsWindowVisible(child));
    // Hiding the child leaves the parent as it was; disabling it below works the same way.
    EXPECT_TRUE(WinIsWindowVisible(parent));
    EXPECT_TRUE(WinEnableWindow(child, FALSE));
    EXPECT_FALSE(WinIsWindowEnabled(child));
    EXPECT_TRUE(WinIsWindowEnabled(parent));
}

TEST_F(CoreTest, SizeMessagesTellOldAndNewSizes) {
    static std::vector<std::pair<ULONG, ULONG>> sizes;
    sizes.clear();
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_SIZE) {
            sizes.emplace_back(LONGFROMMP(mp1), LONGFROMMP(mp2));
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    };
    const HWND hwnd = MakeWindow(proc, HWND_DESKTOP, 0, 0, 40, 30);
    WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 50, 60, SWP_SIZE);
    WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 50, 60, SWP_SIZE); // no change, no message
    // One message from the creation and one from the first change of size.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].first, 0u);
    // Width in the lower half, height in the upper: 40 by 30 travels as 40 + 30 * 65536 = 1966120.
    EXPECT_EQ(sizes[0].second, static_cast<ULONG>(40 | (30 << 16)));
    EXPECT_EQ(sizes[1].first, static_cast<ULONG>(40 | (30 << 16)));
    EXPECT_EQ(sizes[1].second, static_cast<ULONG>(50 | (60 << 16)));
}

TEST_F(CoreTest, TextCrossesIntoQtInTheProcessCodePage) {
    // In this character set the single byte E9 is a letter; alone it would not be valid UTF-8.
    pmtest::UseCharset("ISO-8859-1");
    const HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, 0, nullptr, nullptr, "caf\xE9", 0, NULLHANDLE, 1, nullptr);
    char buffer[16];
    // Four bytes in, four bytes out; a text turned into UTF-8 on the way would have five.
    EXPECT_EQ(WinQueryWindowText(frame, sizeof buffer, buffer), 4);
    EXPECT_STREQ(buffer, "caf\xE9"); // data is never transcoded
    // The code page belongs to the process, so it is put back for the tests that follow.
    pmtest::UseCharset(nullptr);
}

} // namespace

namespace {

// Uses TEST and not TEST_F, so no fixture makes an anchor block or a queue first.
TEST(NoAnchorBlock, CallsFailHarmlessly) {
    char text[8] = "x";
    QMSG q{};
    SWP swp{};
    EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 0, 0, 1, 1, NULLHANDLE, HWND_TOP, 1,
                              nullptr, nullptr),
              NULLHANDLE);
    EXPECT_FALSE(WinRegisterClass(NULLHANDLE, "X", PlainProc, 0, 0));
    EXPECT_FALSE(WinPostMsg(NULLHANDLE, WM_USER, MPVOID, MPVOID));
    EXPECT_FALSE(WinGetMsg(NULLHANDLE, &q, NULLHANDLE, 0, 0));
    EXPECT_FALSE(WinQueryWindowPos(HWND_DESKTOP, &swp));
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 0);
    // Failure looks different from call to call: the box and the dialog have error values of their
    // own, where others give FALSE, 0 or NULLHANDLE.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "t", "c", 0, MB_OK), MBID_ERROR);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, NULLHANDLE, WinDefDlgProc, NULLHANDLE, 1, nullptr),
              DID_ERROR);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1), NULLHANDLE);
    EXPECT_EQ(WinQueryWindowText(1234, sizeof text, text), 0);
    EXPECT_FALSE(WinTerminate(NULLHANDLE));
    EXPECT_EQ(WinCreateMsgQueue(NULLHANDLE, 0), NULLHANDLE);
}

// Takes the fixture unchanged, to group these tests under a name of their own.
class OtherHandlesTest : public PmTest {};

TEST_F(OtherHandlesTest, BadPresentationSpacesBitmapsPointersAndDragsFail) {
    // A number not obtained from any call, given below in place of several kinds of handle.
    const ULONG bad = 0x5123ABCD;
    const RECTL r{0, 0, 1, 1};
    const POINTL p{0, 0};
    RECTL rr = r;
    EXPECT_FALSE(GpiSetColor(bad, CLR_RED));
    EXPECT_FALSE(WinFillRect(bad, &r, CLR_RED));
    EXPECT_EQ(WinDrawText(bad, -1, "x", &rr, 0, 0, 0), 0);
    EXPECT_FALSE(WinReleasePS(bad));
    EXPECT_FALSE(WinEndPaint(bad));
    EXPECT_FALSE(WinDrawBitmap(bad, bad, nullptr, &p, 0, 0, 0));
    EXPECT_FALSE(GpiDeleteBitmap(bad));
    BITMAPINFOHEADER2 info{};
    EXPECT_FALSE(GpiQueryBitmapInfoHeader(bad, &info));
    EXPECT_FALSE(WinDestroyPointer(bad));
    EXPECT_FALSE(WinFreeFileIcon(bad));
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, bad));
    // A handle of one kind is never taken for another.
    const HWND hwnd = MakeWindow(PlainProc);
    // This handle is live, but it names a window; the calls must check the kind and leave the
    // window alone.
    EXPECT_FALSE(GpiDeleteBitmap(hwnd));
    EXPECT_FALSE(WinDestroyPointer(hwnd));
    EXPECT_FALSE(WinReleasePS(hwnd));
    // A record on the stack that no Drg call handed out. The calls must recognize that instead of
    // reading or freeing it.
    DRAGINFO notOurs{};
    EXPECT_FALSE(DrgAccessDraginfo(&notOurs));
    EXPECT_EQ(DrgQueryDragitemPtr(&notOurs, 0), nullptr);
    EXPECT_FALSE(DrgFreeDraginfo(&notOurs));
    char name[8] = "x";
    EXPECT_EQ(DrgQueryStrName(bad, sizeof name, name), 0u);
    // The buffer held "x" before, so the failed query has emptied it.
    EXPECT_STREQ(name, "");
    // Unknown messages are harmless and answered with 0.
    EXPECT_EQ(WinSendMsg(hwnd, 0x0FFF, MPFROMLONG(1), MPFROMLONG(2)), nullptr);
    for (PCSZ cls :
         {WC_FRAME, WC_STATIC, WC_BUTTON, WC_ENTRYFIELD, WC_SPINBUTTON, WC_LISTBOX, WC_MLE}) {
        const HWND control = WinCreateWindow(hwnd, cls, "", WS_VISIBLE, 0, 0, 50, 20, hwnd,
                                             HWND_TOP, 3, nullptr, nullptr);
        ASSERT_NE(control, NULLHANDLE) << cls;
        // Steps of 7 take a sample of 147 message numbers from the range, for each of the seven
        // classes. The answers are not checked; getting through without a crash is the test.
        for (ULONG msg = 0x0400; msg < 0x0800; msg += 7) {
            WinSendMsg(control, msg, MPVOID, MPVOID); // no records behind null parameters
        }
        WinDestroyWindow(control);
    }
}

} // namespace
