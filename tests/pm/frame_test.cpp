// Frames: frame controls, formatting that subclasses extend, borders, closing.

#include "fixture.h"
#include "pictures.h"
#include "pm/detail/core.h"

#include <QIcon>
#include <QWidget>

namespace {

// Checks how a frame places its client and extra controls, sizes its border, and hands closing and
// commands to the client. Frame() creates the window and stores its client in the fixture, where a
// second call replaces it. Resizing or WM_UPDATEFRAME makes the frame format its children, and Pos
// reads back the result. ClientProc logs to g_clientMessages, while ExtendedFrame depends on two
// globals that its test must set first.
std::vector<ULONG> g_clientMessages;

// WM_CLOSE is logged and still goes to the default procedure, which posts the WM_QUIT that the
// closing test looks for. WM_COMMAND stops here.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CLOSE || msg == WM_COMMAND) {
        g_clientMessages.push_back(msg);
        if (msg == WM_COMMAND) {
            return nullptr;
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// ExtendedFrame calls through this for all its messages, so it must be set before the frame
// receives the next one.
PFNWP g_framePrevious = nullptr;
HWND g_extra = NULLHANDLE;

// Puts an extra child, 20 pixels high, at the top of the client's area.
MRESULT ExtendedFrame(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Asks for room for one more entry than the former procedure needs. WM_FORMATFRAME below
    // writes that entry, so the two answers must agree.
    if (msg == WM_QUERYFRAMECTLCOUNT) {
        return MRFROMLONG(LONGFROMMR(g_framePrevious(hwnd, msg, mp1, mp2)) + 1);
    }
    if (msg == WM_FORMATFRAME) {
        auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
        // The former procedure fills its entries first and returns how many there are, which makes
        // n the index of the free one.
        const ULONG n = SHORT1FROMMR(g_framePrevious(hwnd, msg, mp1, mp2));
        // Relies on the client being the last entry the former procedure wrote.
        SWP& client = swp[n - 1];
        // For a 200 by 100 frame the client starts as 0,0 with height 100, so the extra child gets
        // y = 0 + 100 - 20 = 80. This must be worked out before the client is shortened below,
        // because client refers to the entry itself.
        swp[n] = SWP{SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER,
                     client.x,
                     client.y + client.cy - 20,
                     client.cx,
                     20,
                     client.hwnd,
                     g_extra};
        client.cy -= 20;
        // The higher count makes the frame position the extra child along with the others.
        return MRFROMSHORT(static_cast<USHORT>(n + 1));
    }
    return g_framePrevious(hwnd, msg, mp1, mp2);
}

class FrameTest : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        g_clientMessages.clear();
        RegisterTestPictures();
        WinRegisterClass(hab, "Test.FrameClient", ClientProc, CS_SIZEREDRAW, 4);
    }

    // Takes flags by value because WinCreateStdWindow wants an address. kRedPointer is the
    // resource id, which the icon and hook tests rely on.
    HWND Frame(ULONG flags, HWND parent = HWND_DESKTOP, ULONG style = 0) {
        return WinCreateStdWindow(parent, style, &flags, "Test.FrameClient", "Frame", 0, NULLHANDLE,
                                  kRedPointer, &client);
    }

    static SWP Pos(HWND hwnd) {
        SWP swp{};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }

    HWND client = NULLHANDLE;
};

TEST_F(FrameTest, TheClientFillsATopLevelFrameAndFollowsItsSize) {
    const HWND frame =
        Frame(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST);
    ASSERT_NE(frame, NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(WinQueryWindow(client, QW_OWNER), frame);
    WinSetWindowPos(frame, NULLHANDLE, 20, 30, 300, 200,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    SWP c = Pos(client);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.cx, 300);
    EXPECT_EQ(c.cy, 200);
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 320, 150, SWP_SIZE);
    c = Pos(client);
    EXPECT_EQ(c.cx, 320);
    EXPECT_EQ(c.cy, 150);
    // A title bar height of zero is why the client could fill the full 300 by 200 above.
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR), 0); // the window manager's, outside
    const QWidget* top = pm::detail::FindWindow(frame)->widget;
    EXPECT_TRUE(top->isWindow());
    EXPECT_TRUE(top->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(top->windowTitle(), QStringLiteral("Frame"));
}

TEST_F(FrameTest, ASubclassedFramePlacesExtraControlsThroughFormatting) {
    const HWND frame = Frame(FCF_TITLEBAR);
    // Created with no size; ExtendedFrame supplies it. The handle must be stored before the
    // subclass is installed, since formatting uses it.
    g_extra = MakeWindow(PlainProc, frame, 0, 0, 0, 0, 77);
    g_framePrevious = WinSubclassWindow(frame, ExtendedFrame);
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 200, 100, SWP_SIZE | SWP_SHOW);
    SWP extra = Pos(g_extra);
    SWP c = Pos(client);
    EXPECT_EQ(extra.y, 80);
    EXPECT_EQ(extra.cy, 20);
    EXPECT_EQ(extra.cx, 200);
    EXPECT_EQ(c.cy, 80);
    EXPECT_EQ(c.y, 0);
    // A size change formats again.
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 240, 160, SWP_SIZE);
    // 160 - 20 = 140 is both where the strip starts and how high the client is.
    EXPECT_EQ(Pos(g_extra).y, 140);
    EXPECT_EQ(Pos(client).cy, 140);
    // And WM_UPDATEFRAME too, after the subclass changed its mind.
    WinShowWindow(g_extra, FALSE);
    WinSendMsg(frame, WM_UPDATEFRAME, MPVOID, MPVOID);
    EXPECT_TRUE(WinIsWindowVisible(g_extra));
}

TEST_F(FrameTest, ChildAndTitlelessFramesDrawTheirOwnBorder) {
    const HWND parent = MakeWindow(PlainProc, HWND_DESKTOP, 0, 0, 300, 300);
    const HWND thin = Frame(FCF_BORDER, parent, WS_VISIBLE);
    // Saved because the next call to Frame overwrites client.
    const HWND thinClient = client;
    WinSetWindowPos(thin, NULLHANDLE, 10, 10, 100, 50, SWP_SIZE | SWP_MOVE);
    POINTL border{};
    WinSendMsg(thin, WM_QUERYBORDERSIZE, MPFROMP(&border), MPVOID);
    EXPECT_EQ(border.x, 1);
    EXPECT_EQ(border.y, 1);
    SWP c = Pos(thinClient);
    EXPECT_EQ(c.x, 1);
    EXPECT_EQ(c.y, 1);
    // The border takes one pixel on each side: 100 - 2 = 98 and 50 - 2 = 48.
    EXPECT_EQ(c.cx, 98);
    EXPECT_EQ(c.cy, 48);
    EXPECT_FALSE(pm::detail::FindWindow(thin)->widget->isWindow());

    // A top-level frame with no title bar gets no decoration from the window manager, hence the
    // frameless flag checked below.
    const HWND floating = Frame(FCF_DLGBORDER);
    WinSendMsg(floating, WM_QUERYBORDERSIZE, MPFROMP(&border), MPVOID);
    EXPECT_EQ(border.x, WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME));
    EXPECT_EQ(border.y, WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME));
    const QWidget* w = pm::detail::FindWindow(floating)->widget;
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    // The style bits decide the border when the frame is updated.
    WinSetWindowULong(floating, QWL_STYLE,
                      (WinQueryWindowULong(floating, QWL_STYLE) & ~FS_DLGBORDER) | FS_BORDER);
    WinSendMsg(floating, WM_UPDATEFRAME, MPFROMLONG(FCF_BORDER), MPVOID);
    WinSendMsg(floating, WM_QUERYBORDERSIZE, MPFROMP(&border), MPVOID);
    EXPECT_EQ(border.x, 1);
}

TEST_F(FrameTest, ClosingFromTheWindowManagerReachesTheClientAndCommandsToo) {
    const HWND frame = Frame(FCF_TITLEBAR | FCF_SYSMENU);
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 100, 100, SWP_SIZE | SWP_SHOW);
    pm::detail::FindWindow(frame)->widget->close(); // the title bar's close button
    // Closing the widget only sends WM_CLOSE; the window stays because neither procedure destroyed
    // it.
    EXPECT_TRUE(WinIsWindow(hab, frame)) << "closing is the procedures' decision";
    WinSendMsg(frame, WM_COMMAND, MPFROMSHORT(204), MPVOID);
    EXPECT_EQ(g_clientMessages, (std::vector<ULONG>{WM_CLOSE, WM_COMMAND}));
    QMSG q{};
    EXPECT_FALSE(WinGetMsg(hab, &q, NULLHANDLE, 0, 0)); // the client's default posted WM_QUIT
}

TEST_F(FrameTest, FrameIconComesFromThePointerResource) {
    // FCF_ICON makes the frame look for a picture under its resource id, one that SetUp
    // registered.
    const HWND frame = Frame(FCF_TITLEBAR | FCF_ICON);
    EXPECT_FALSE(pm::detail::FindWindow(frame)->widget->windowIcon().isNull());
    EXPECT_NE(LONGFROMMR(WinSendMsg(frame, WM_QUERYICON, MPVOID, MPVOID)), NULLHANDLE);
}

// Stores the flags and the id combined in one word of the frame, so a single comparison later
// checks that both arrived.
void CountHook(HWND frame, ULONG flags, HMODULE, ULONG id) {
    WinSetWindowULong(frame, QWL_USER, flags ^ id);
}

TEST_F(FrameTest, FrameControlHooksSeeEveryNewFrame) {
    pm::detail::AddFrameControlHook(CountHook);
    const HWND frame = Frame(FCF_TITLEBAR | FCF_MENU);
    // Hooks apply to all new frames, so this one is removed at once to keep it away from frames
    // made later.
    pm::detail::RemoveFrameControlHook(CountHook);
    EXPECT_EQ(WinQueryWindowULong(frame, QWL_USER), (FCF_TITLEBAR | FCF_MENU) ^ kRedPointer);
    // A menu bar frame control sits at the top, the client below it.
    const HWND menu = MakeWindow(PlainProc, frame, 0, 0, 0, 0, FID_MENU);
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 200, 200, SWP_SIZE | SWP_SHOW);
    const LONG cyMenu = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
    // A height near zero would let the position checks below pass without the menu taking any
    // room.
    EXPECT_GT(cyMenu, 10);
    EXPECT_EQ(Pos(menu).y, 200 - cyMenu);
    EXPECT_EQ(Pos(menu).cx, 200);
    EXPECT_EQ(Pos(client).cy, 200 - cyMenu);
}

} // namespace
