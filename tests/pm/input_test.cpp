// Mouse and keyboard messages, capture, pointers, drops and rectangle tracking.

#include "fixture.h"
#include "pm/detail/core.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

namespace {

// Sends scripted mouse, keyboard, drop and tracking input to windows and checks what arrives.
// InputProc appends mouse and character messages to g_input, which SetUp empties; tests read it
// directly or through Messages(), which leaves out moves. One record serves both kinds: mouse
// messages leave ch and vk at zero, and WM_CHAR leaves x and y at zero. DropProc plays the same
// part for drags, with g_zone saying where a drop is accepted and g_drop keeping the result, so a
// drop test sets both first.
struct Input {
    ULONG msg;
    SHORT x;
    SHORT y;
    USHORT fs;
    USHORT ch;
    USHORT vk;
};

std::vector<Input> g_input;
// While this is set, InputProc shows it on mouse moves; NULLHANDLE leaves the pointer to default
// processing.
HPOINTER g_moveShape = NULLHANDLE;

MRESULT InputProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)) {
        // The halves of a parameter come out unsigned, so the cast is what brings back negative
        // positions: 65535 becomes -1.
        g_input.push_back({msg, static_cast<SHORT>(SHORT1FROMMP(mp1)),
                           static_cast<SHORT>(SHORT2FROMMP(mp1)), SHORT2FROMMP(mp2), 0, 0});
        if (msg == WM_MOUSEMOVE && g_moveShape != NULLHANDLE) {
            WinSetPointer(HWND_DESKTOP, g_moveShape);
            // Returning here skips the default procedure, which would put the arrow back.
            return MRFROMLONG(TRUE);
        }
    }
    if (msg == WM_CHAR) {
        // The first parameter carries the key flags in its low half; the second has the character
        // in its low half and the virtual key in its high half.
        g_input.push_back({msg, 0, 0, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)});
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class InputTest : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        g_input.clear();
        g_moveShape = NULLHANDLE;
        // The tests below work out screen positions from this origin of 100,100 and size of 200 by
        // 100.
        hwnd = MakeWindow(InputProc, HWND_DESKTOP, 100, 100, 200, 100);
    }
    std::vector<ULONG> Messages() const {
        std::vector<ULONG> m;
        for (const Input& i : g_input) {
            // Moves are left out so that expected lists need not say how many the scripted mouse
            // makes on its way to a click.
            if (i.msg != WM_MOUSEMOVE) {
                m.push_back(i.msg);
            }
        }
        return m;
    }
    HWND hwnd = NULLHANDLE;
};

TEST_F(InputTest, MouseMessagesCarryPmCoordinates) {
    pmtest::Click(hwnd, 10, 5);
    pmtest::DoubleClick(hwnd, 20, 90);
    pmtest::RightClick(hwnd, 199, 0);
    // The click gives two messages, the double click four and the right click two. The second
    // press of the double click arrives as WM_BUTTON1DBLCLK, not as another WM_BUTTON1DOWN.
    EXPECT_EQ(Messages(),
              (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1UP, WM_BUTTON1DOWN, WM_BUTTON1UP,
                                  WM_BUTTON1DBLCLK, WM_BUTTON1UP, WM_BUTTON2DOWN, WM_BUTTON2UP}));
    ASSERT_FALSE(g_input.empty());
    for (const Input& i : g_input) {
        if (i.msg == WM_BUTTON1DOWN) {
            EXPECT_TRUE((i.x == 10 && i.y == 5) || (i.x == 20 && i.y == 90)) << i.x << "," << i.y;
        }
        if (i.msg == WM_BUTTON2DOWN) {
            // 199,0 is the last column and the bottom row, since y counts upwards from the lower
            // edge.
            EXPECT_EQ(i.x, 199);
            EXPECT_EQ(i.y, 0);
        }
    }
    POINTL p{};
    ASSERT_TRUE(WinQueryPointerPos(HWND_DESKTOP, &p));
    EXPECT_EQ(p.x, 100 + 199);
    EXPECT_EQ(p.y, 100 + 0);
}

TEST_F(InputTest, TheScriptedUserHoldsNoModifierAfterAKeyWithOne) {
    pmtest::PressChar(hwnd, 'w', KC_CTRL);
    pmtest::PressKey(hwnd, VK_TAB, KC_SHIFT);
    pmtest::Click(hwnd, 10, 5);
    int clicks = 0;
    for (const Input& i : g_input) {
        if (i.msg == WM_BUTTON1DOWN || i.msg == WM_BUTTON1UP) {
            ++clicks;
            // A modifier left down by the Ctrl or Shift key above would show in the flags of the
            // mouse message.
            EXPECT_EQ(i.fs & (KC_CTRL | KC_SHIFT | KC_ALT), 0) << "a plain click";
        }
    }
    // Makes sure that the loop really examined a press and a release, and did not pass for want of
    // clicks.
    EXPECT_EQ(clicks, 2);
}

TEST_F(InputTest, ADisabledWindowGetsNoInput) {
    const HWND child = MakeWindow(InputProc, hwnd, 10, 10, 50, 50, 2);
    // Only the parent is disabled, so this checks that the state covers its children. Enabling the
    // parent later is enough to bring the child back.
    WinEnableWindow(hwnd, FALSE); // the child is in a disabled window
    pmtest::Click(child, 5, 5);
    pmtest::PressKey(child, VK_ESC);
    pmtest::Click(hwnd, 150, 50);
    EXPECT_TRUE(g_input.empty());
    WinEnableWindow(hwnd, TRUE);
    pmtest::Click(child, 5, 5);
    EXPECT_EQ(Messages(), (std::vector<ULONG>{WM_BUTTON1DOWN, WM_BUTTON1UP}));
}

TEST_F(InputTest, KeysBecomeCharacterMessagesWithTheFlagsProgramsTest) {
    pmtest::PressKey(hwnd, VK_NEWLINE);
    pmtest::PressKey(hwnd, VK_ENTER);
    pmtest::PressKey(hwnd, VK_ESC);
    pmtest::PressChar(hwnd, 'w', KC_CTRL);
    pmtest::PressChar(hwnd, 'a', KC_ALT);
    pmtest::TypeText(hwnd, "Z");
    std::vector<Input> downs;
    int ups = 0;
    for (const Input& i : g_input) {
        // Splitting releases from presses lets downs be indexed by the order of the six keys
        // above.
        if ((i.fs & KC_KEYUP) != 0) {
            ++ups;
        } else {
            downs.push_back(i);
        }
    }
    ASSERT_EQ(downs.size(), 6u);
    EXPECT_EQ(ups, 6);
    EXPECT_TRUE(downs[0].fs & KC_VIRTUALKEY);
    EXPECT_EQ(downs[0].vk, VK_NEWLINE);
    EXPECT_EQ(downs[1].vk, VK_ENTER);
    EXPECT_EQ(downs[2].vk, VK_ESC);
    EXPECT_EQ(downs[3].fs & (KC_CHAR | KC_CTRL), KC_CHAR | KC_CTRL);
    // Ctrl+W arrives as the letter with a flag, not as the control code 23.
    EXPECT_EQ(downs[3].ch, 'w');
    EXPECT_EQ(downs[4].fs & (KC_CHAR | KC_ALT), KC_CHAR | KC_ALT);
    EXPECT_EQ(downs[4].ch, 'a');
    // TypeText was given only the capital letter, yet the message carries the Shift that typing it
    // takes.
    EXPECT_EQ(downs[5].fs & (KC_CHAR | KC_SHIFT), KC_CHAR | KC_SHIFT);
    EXPECT_EQ(downs[5].ch, 'Z');
    EXPECT_EQ(downs[5].fs & KC_VIRTUALKEY, 0);
}

// Returning true takes the key away from the window; only Ctrl+W is taken.
bool KeyFilterAll(HWND, MPARAM mp1, MPARAM mp2) {
    return (SHORT1FROMMP(mp1) & KC_CTRL) != 0 && SHORT1FROMMP(mp2) == 'w';
}

TEST_F(InputTest, KeyFiltersTakeKeysBeforeTheyBecomeMessages) {
    pm::detail::AddKeyFilter(KeyFilterAll);
    pmtest::PressChar(hwnd, 'w', KC_CTRL);
    pmtest::PressChar(hwnd, 'q', KC_CTRL);
    // The filter is not tied to a window, so it is removed before the checks to keep it from
    // taking keys in later tests.
    pm::detail::RemoveKeyFilter(KeyFilterAll);
    std::vector<USHORT> chars;
    for (const Input& i : g_input) {
        if ((i.fs & KC_KEYUP) == 0) {
            chars.push_back(i.ch);
        }
    }
    // Only q got through: the filter took w before InputProc could record it.
    EXPECT_EQ(chars, (std::vector<USHORT>{'q'}));
}

TEST_F(InputTest, TheCaptureWindowGetsTheMouseEverywhereUntilReleased) {
    const HWND other = MakeWindow(PlainProc, HWND_DESKTOP, 400, 100, 100, 100, 2);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, hwnd));
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), hwnd);
    pmtest::MoveMouse(other, 10, 10);
    ASSERT_FALSE(g_input.empty());
    EXPECT_EQ(g_input.back().msg, WM_MOUSEMOVE);
    // The point 10,10 in the other window is 410,110 on the screen. Less the capture window's
    // origin of 100,100, that is 310,10.
    EXPECT_EQ(g_input.back().x, 310); // in the capture window's coordinates
    EXPECT_EQ(g_input.back().y, 10);
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
    g_input.clear();
    // The same move now goes to the other window, whose PlainProc records nothing.
    pmtest::MoveMouse(other, 10, 10);
    EXPECT_TRUE(g_input.empty());
}

TEST_F(InputTest, PointerSetWhileTheMouseMovesShowsOverTheWindow) {
    g_moveShape = WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE);
    ASSERT_NE(g_moveShape, NULLHANDLE);
    // Asking twice gives the same handle, so it is shared, and destroying it must be refused.
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, SPTR_SIZEWE, FALSE), g_moveShape);
    EXPECT_FALSE(WinDestroyPointer(g_moveShape)); // the system's own
    pmtest::MoveMouse(hwnd, 50, 50);
    EXPECT_EQ(pm::detail::FindWindow(hwnd)->widget->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), g_moveShape);
    g_moveShape = NULLHANDLE;
    pmtest::MoveMouse(hwnd, 51, 50); // the default processing gives the arrow back
    EXPECT_EQ(pm::detail::FindWindow(hwnd)->widget->cursor().shape(), Qt::ArrowCursor);
}

struct Drop {
    std::string folder;
    std::string name;
    ULONG items = 0;
    SHORT x = 0;
    SHORT y = 0;
    bool dropped = false;
    // Number of DM_DRAGOVER messages, counted whether or not the position was accepted.
    int over = 0;
};
Drop g_drop;
// In the window's own coordinates, with all four edges counting as inside.
RECTL g_zone{0, 0, 0, 0};

MRESULT DropProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_DRAGOVER) {
        ++g_drop.over;
        POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp2)), static_cast<SHORT>(SHORT2FROMMP(mp2))};
        // The message gives screen coordinates, so the point must be mapped before it is compared
        // with g_zone.
        WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
        if (p.x >= g_zone.xLeft && p.x <= g_zone.xRight && p.y >= g_zone.yBottom &&
            p.y <= g_zone.yTop) {
            // Offers a move on purpose: the Qt test checks that the source is still told it was a
            // copy.
            return MRFROM2SHORT(DOR_DROP, DO_MOVE);
        }
        return MRFROM2SHORT(DOR_NODROP, 0);
    }
    if (msg == DM_DROP) {
        auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
        EXPECT_TRUE(DrgAccessDraginfo(info));
        g_drop.items = DrgQueryDragitemCount(info);
        // Only the first item's names are kept; g_drop.items holds the full number.
        PDRAGITEM item = DrgQueryDragitemPtr(info, 0);
        char buffer[260];
        DrgQueryStrName(item->hstrContainerName, sizeof buffer, buffer);
        // Copied out before buffer is used again for the file name.
        g_drop.folder = buffer;
        DrgQueryStrName(item->hstrSourceName, sizeof buffer, buffer);
        g_drop.name = buffer;
        g_drop.x = static_cast<SHORT>(SHORT1FROMMP(mp2));
        g_drop.y = static_cast<SHORT>(SHORT2FROMMP(mp2));
        // Must come before the drag information is freed, because item points into it.
        WinSendMsg(item->hwndItem, DM_ENDCONVERSATION, MPFROMLONG(item->ulItemID),
                   MPFROMLONG(DMFL_TARGETSUCCESSFUL));
        EXPECT_TRUE(DrgFreeDraginfo(info));
        // The first call gave the drag information up, so a second one must be refused.
        EXPECT_FALSE(DrgFreeDraginfo(info));
        g_drop.dropped = true;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(InputTest, FilesDropOnlyWhereTheWindowSaysAndArriveAsFolderAndName) {
    g_drop = Drop{};
    g_zone = RECTL{10, 10, 50, 50};
    const HWND target = MakeWindow(DropProc, HWND_DESKTOP, 300, 300, 100, 100, 3);
    const HWND label = WinCreateWindow(target, WC_STATIC, "label", SS_TEXT | WS_VISIBLE, 0, 0, 100,
                                       100, target, HWND_TOP, 4, nullptr, nullptr);
    ASSERT_NE(label, NULLHANDLE);
    // 60,60 lies outside the zone, which ends at 50, so the window refuses and DM_DROP is never
    // sent.
    EXPECT_FALSE(pmtest::DropFiles(target, 60, 60, {"/tmp/a.ico"}));
    EXPECT_FALSE(g_drop.dropped);
    // The label lies over the window but never takes drops: the window does, edges included.
    EXPECT_TRUE(
        pmtest::DropFiles(target, 50, 10, {"/tmp/icons/a.ico", "/tmp/b.ico", "/tmp/c.ico"}));
    EXPECT_TRUE(g_drop.dropped);
    EXPECT_EQ(g_drop.items, 3u);
    EXPECT_EQ(g_drop.folder, "/tmp/icons");
    EXPECT_EQ(g_drop.name, "a.ico");
    EXPECT_EQ(g_drop.x, 350);
    EXPECT_EQ(g_drop.y, 310);
    // An entry field takes no files unless a subclass says so.
    const HWND entry = WinCreateWindow(hwnd, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 100, 30, hwnd,
                                       HWND_TOP, 5, nullptr, nullptr);
    EXPECT_FALSE(pmtest::DropFiles(entry, 5, 5, {"/tmp"}));
}

TEST_F(InputTest, QtDropsBecomeDragOverAndDropAndNeverAskTheSourceToMove) {
    g_drop = Drop{};
    // Covers the whole window, so the point is inside whether its y is counted from the top, as Qt
    // does, or from the bottom.
    g_zone = RECTL{0, 0, 100, 100};
    const HWND target = MakeWindow(DropProc, HWND_DESKTOP, 300, 300, 100, 100, 3);
    QWidget* widget = pm::detail::FindWindow(target)->widget;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/user/key.ico"))});
    const QPointF at(20, 30);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The source allows a move and DropProc asks for one, but the answer must be a copy: a source
    // that is told its files were moved may delete them.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    EXPECT_TRUE(g_drop.dropped);
    EXPECT_EQ(g_drop.folder, "/home/user");
    EXPECT_EQ(g_drop.name, "key.ico");
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // The two Qt events together led to a single DM_DRAGOVER.
    EXPECT_EQ(g_drop.over, 1);

    // Text without files is nothing to drop.
    g_drop = Drop{};
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent textEnter(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    // Still zero, so the text was turned down without DropProc being asked.
    EXPECT_EQ(g_drop.over, 0);
}

TEST_F(InputTest, TrackingMovesTheRectangleInsideItsBoundary) {
    TRACKINFO ti{};
    ti.cxBorder = ti.cyBorder = 1;
    ti.cxGrid = ti.cyGrid = 1;
    ti.cxKeyboard = ti.cyKeyboard = 1;
    // The rectangle is as high as its boundary, and its smallest and largest sizes are both 2 by
    // 100, so it can only slide sideways.
    ti.rclTrack = RECTL{100, 100, 102, 200};
    ti.rclBoundary = RECTL{50, 100, 250, 200};
    ti.ptlMinTrackSize = POINTL{2, 100};
    ti.ptlMaxTrackSize = POINTL{2, 100};
    ti.fs = TF_MOVE | TF_GRID | TF_ALLINBOUNDARY;
    // Sets the starting point for the loop. Moving from 101 to 131 is 30 to the right, which takes
    // the left edge from 100 to 130 and the right edge from 102 to 132.
    pmtest::MoveMouse(HWND_DESKTOP, 101, 150);
    pmtest::AnswerTrack([] {
        pmtest::MoveMouse(HWND_DESKTOP, 131, 170); // up is out of the boundary: clamped
        pmtest::ReleaseButton(HWND_DESKTOP, 131, 170);
    });
    ASSERT_TRUE(WinTrackRect(HWND_DESKTOP, NULLHANDLE, &ti));
    EXPECT_EQ(ti.rclTrack.xLeft, 130);
    EXPECT_EQ(ti.rclTrack.xRight, 132);
    EXPECT_EQ(ti.rclTrack.yBottom, 100);
    EXPECT_EQ(ti.rclTrack.yTop, 200);

    pmtest::AnswerTrack([] {
        // 269 to the right would put the right edge at 401, so the rectangle stops at the
        // boundary, 250.
        pmtest::MoveMouse(HWND_DESKTOP, 400, 150); // past the right edge
        pmtest::ReleaseButton(HWND_DESKTOP, 400, 150);
    });
    pmtest::MoveMouse(HWND_DESKTOP, 131, 150);
    ASSERT_TRUE(WinTrackRect(HWND_DESKTOP, NULLHANDLE, &ti));
    EXPECT_EQ(ti.rclTrack.xRight, 250);

    pmtest::AnswerTrack([] {
        // The keyboard step is one pixel, so two presses take the right edge from 250 to 248, and
        // Enter accepts the result.
        pmtest::PressKey(NULLHANDLE, VK_LEFT);
        pmtest::PressKey(NULLHANDLE, VK_LEFT);
        pmtest::PressKey(NULLHANDLE, VK_NEWLINE);
    });
    ASSERT_TRUE(WinTrackRect(HWND_DESKTOP, NULLHANDLE, &ti));
    EXPECT_EQ(ti.rclTrack.xRight, 248);

    // Escape must give back this position, although the mouse has already moved the rectangle.
    const RECTL before = ti.rclTrack;
    pmtest::AnswerTrack([] {
        pmtest::MoveMouse(HWND_DESKTOP, 60, 150);
        pmtest::PressKey(NULLHANDLE, VK_ESC);
    });
    EXPECT_FALSE(WinTrackRect(HWND_DESKTOP, NULLHANDLE, &ti));
    EXPECT_EQ(ti.rclTrack.xLeft, before.xLeft);
}

TEST_F(InputTest, TimersKeepRunningWhileAModalLoopRuns) {
    static int ticks = 0;
    static int ticksInDialog = 0;
    ticks = ticksInDialog = 0;
    auto proc = [](HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_TIMER) {
            ++ticks;
            return nullptr;
        }
        return WinDefWindowProc(w, msg, mp1, mp2);
    };
    const HWND timed = MakeWindow(proc, HWND_DESKTOP, 0, 0, 10, 10, 9);
    ASSERT_TRUE(WinStartTimer(hab, timed, 1, 5));
    // Describes a dialog that is passed straight to WinCreateDlg by address, with no registration
    // under an id.
    static constexpr DialogItem kNone[] = {{DID_OK, WC_BUTTON, "OK", WS_VISIBLE, 2, 2, 40, 14}};
    static constexpr DialogTemplate kBox = {1, "Wait", 0, FCF_TITLEBAR, 0, 0, 60, 30, kNone};
    const HWND dlg = WinCreateDlg(HWND_DESKTOP, hwnd, WinDefDlgProc, &kBox, nullptr);
    pmtest::AnswerDialog([](HWND d) {
        // At one tick per 5 milliseconds, 80 leave room for about 16. The test asks for only two,
        // so a slow machine does not fail it.
        pmtest::RunFor(80); // a user who reads before pressing
        // Copied while the dialog is still open, so ticks that come after it ends cannot make the
        // test pass.
        ticksInDialog = ticks;
        pmtest::ClickWindow(WinWindowFromID(d, DID_OK));
    });
    EXPECT_EQ(WinProcessDlg(dlg), DID_OK);
    WinDestroyWindow(dlg);
    WinStopTimer(hab, timed, 1);
    EXPECT_GE(ticksInDialog, 2);
}

} // namespace
