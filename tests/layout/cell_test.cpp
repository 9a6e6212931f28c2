// Cells: the split computation, formatting with toolbars, finding windows, the split bar's
// painting, pointer, dragging and turning.

#include "fixture.h"
#include "resources/command_ids.h"

#include <QPainter>

namespace {

constexpr ULONG kA = 11;
constexpr ULONG kB = 12;
constexpr ULONG kCell = 50;

// The initialisers go by position: flags, class, text, style, id, first and second child, the
// window's own procedure, the client's procedure and the fixed size. A new member in CellDef
// shifts them all.
constexpr CellDef Leaf(ULONG id, PCSZ cls = "Test.Leaf") {
    return CellDef{CELL_WINDOW, cls, "", WS_VISIBLE, id, nullptr, nullptr, nullptr, nullptr, 0};
}

// These stand at namespace scope so that their addresses are constants: Inner can then take them
// as defaults and still be evaluated at compile time.
constexpr CellDef kLeafA = Leaf(kA);
constexpr CellDef kLeafB = Leaf(kB);
// A description that creates no window, either as a child or on its own. Its id 99 is used by no
// other description here.
constexpr CellDef kNothing = {CELL_NONE, nullptr, nullptr, 0,       99,
                              nullptr,   nullptr, nullptr, nullptr, 0};

// Without a share in the flags the split is half and half. A `fixed` size has an effect only
// together with CELL_FIXED and one of the two sides.
constexpr CellDef Inner(ULONG flags, const CellDef* first = &kLeafA,
                        const CellDef* second = &kLeafB, LONG fixed = 0) {
    return CellDef{flags, nullptr, "", 0, kCell, first, second, nullptr, nullptr, fixed};
}

// A cell inside a plain window on the desktop, at the parent's lower left.
class CellTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        parent = WinCreateWindow(HWND_DESKTOP, "Test.Leaf", "", WS_VISIBLE, 100, 100, 700, 500,
                                 NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(parent, NULLHANDLE);
    }

    // Creates the cell and then sizes it, which lays out the children. The odd default width makes
    // rounding visible: half of 301 is 150. The handles are overwritten by each call, and a child
    // that was not created leaves NULLHANDLE in its place, so a test that builds in a loop
    // destroys the frame first.
    HWND Build(const CellDef& def, LONG cx = 301, LONG cy = 200) {
        frame = CreateCell(&def, parent, NULLHANDLE);
        EXPECT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, NULLHANDLE, 0, 0, cx, cy, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        // The frame's client window is the split bar. Its size is zero when there is no bar to
        // show.
        client = WinWindowFromID(frame, FID_CLIENT);
        a = WinWindowFromID(frame, kA);
        b = WinWindowFromID(frame, kB);
        return frame;
    }

    // Drags the bar from a point on it by (dx, dy) and lets go there.
    void DragBar(LONG dx, LONG dy) {
        const POINTL o = Origin(client);
        const POINTL to{o.x + 1 + dx, o.y + 1 + dy};
        // The answer has to be in place before the press, because the press starts the tracking
        // that asks for it. The target is captured by value and is in desktop coordinates, while
        // the press is relative to the bar.
        pmtest::AnswerTrack([to] {
            pmtest::MoveMouse(HWND_DESKTOP, to.x, to.y);
            pmtest::ReleaseButton(HWND_DESKTOP, to.x, to.y);
        });
        pmtest::PressButton(client, 1, 1);
    }

    HWND parent = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND a = NULLHANDLE;
    HWND b = NULLHANDLE;
};

// Where the first child, the bar and the second child lie along the split.
struct Along {
    LONG firstAt, first, barAt, bar, secondAt, second;
};

// Reduces both kinds of split to one axis, so the same expectations serve for x and for y. Since y
// counts upwards, the first child of a stacked cell is the lower one.
Along Measure(HWND a, HWND client, HWND b, bool sideBySide) {
    const auto at = [sideBySide](const SWP& s) { return sideBySide ? s.x : s.y; };
    const auto size = [sideBySide](const SWP& s) { return sideBySide ? s.cx : s.cy; };
    SWP pa{}, pc{}, pb{};
    WinQueryWindowPos(a, &pa);
    WinQueryWindowPos(client, &pc);
    WinQueryWindowPos(b, &pb);
    // A client that is empty in either direction counts as no bar, and its position is then given
    // as 0 whatever it really is.
    const LONG bar = pc.cx > 0 && pc.cy > 0 ? size(pc) : 0;
    return Along{at(pa), size(pa), bar > 0 ? at(pc) : 0, bar, at(pb), size(pb)};
}

struct SplitCase {
    const char* name;
    ULONG flags;
    LONG fixed;
    LONG extent; // width of a side-by-side cell, height of a stacked one
    Along expected;
};

// Half of 301 gives 150 for the first child, two pixels of bar at 150 and 149 for the second. A
// fixed child pays for the bar out of its own size: 80 leaves it 78. For a fixed second child the
// first gets 301 - 80 = 221, and the bar lies at 221. A size beyond the cell is cut to the cell,
// so 500 in 301 leaves 299 and the bar. In a cell one pixel wide the bar takes that pixel.
const SplitCase kSplits[] = {
    {"half with a bar, 301 wide",
     CELL_SIDEBYSIDE | CELL_SPLITBAR,
     0,
     301,
     {0, 150, 150, 2, 152, 149}},
    {"30 percent stacked, no bar", CELL_STACKED | CELL_SHARE(3), 0, 200, {0, 60, 0, 0, 60, 140}},
    {"fixed first gives the bar's pixels",
     CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_FIXED | CELL_FIXEDFIRST,
     80,
     301,
     {0, 78, 78, 2, 80, 221}},
    {"fixed second",
     CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_FIXED | CELL_FIXEDSECOND,
     80,
     301,
     {0, 221, 221, 2, 223, 78}},
    {"fixed first larger than the cell",
     CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_FIXED | CELL_FIXEDFIRST,
     500,
     301,
     {0, 299, 299, 2, 301, 0}},
    {"fixed second larger than the cell, stacked",
     CELL_STACKED | CELL_FIXED | CELL_FIXEDSECOND,
     500,
     200,
     {0, 0, 0, 0, 0, 200}},
    {"fixed without a side keeps the share",
     CELL_SIDEBYSIDE | CELL_FIXED | CELL_SHARE(2),
     80,
     301,
     {0, 60, 0, 0, 60, 241}},
    {"fixed size 0 keeps the share",
     CELL_STACKED | CELL_FIXED | CELL_FIXEDFIRST | CELL_SHARE(7),
     0,
     200,
     {0, 140, 0, 0, 140, 60}},
    {"a bar in one pixel", CELL_SIDEBYSIDE | CELL_SPLITBAR, 0, 1, {0, 0, 0, 1, 1, 0}},
};

TEST_F(CellTest, SplitComputation) {
    for (const SplitCase& c : kSplits) {
        SCOPED_TRACE(c.name);
        const bool sideBySide = (c.flags & CELL_KINDMASK) == CELL_SIDEBYSIDE;
        const CellDef def = Inner(c.flags, &kLeafA, &kLeafB, c.fixed);
        // The tested extent goes along the split and 120 across it, which is the number the checks
        // across the split expect.
        Build(def, sideBySide ? c.extent : 120, sideBySide ? 120 : c.extent);
        const Along m = Measure(a, client, b, sideBySide);
        EXPECT_EQ(m.firstAt, c.expected.firstAt);
        EXPECT_EQ(m.first, c.expected.first);
        EXPECT_EQ(m.bar, c.expected.bar);
        if (c.expected.bar > 0) {
            EXPECT_EQ(m.barAt, c.expected.barAt);
        }
        EXPECT_EQ(m.secondAt, c.expected.secondAt);
        EXPECT_EQ(m.second, c.expected.second);
        // Across the split every window spans the cell.
        for (HWND w : {a, b}) {
            const SWP s = Pos(w);
            EXPECT_EQ(sideBySide ? s.y : s.x, 0);
            EXPECT_EQ(sideBySide ? s.cy : s.cx, 120);
        }
        // The next case reuses the same ids and the same members, so the windows of this one have
        // to go first.
        WinDestroyWindow(frame);
    }
}

TEST_F(CellTest, ShareCodes) {
    // The code sits in the flags from bit 8 upwards. 1 to 9 mean tenths, so 3 gives 60 of 200
    // pixels; 0 and the values from 10 on fall back to one half.
    const struct {
        ULONG code;
        LONG first;
    } cases[] = {{0, 100}, {1, 20}, {3, 60}, {9, 180}, {10, 100}, {12, 100}, {15, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Build(Inner(CELL_SIDEBYSIDE | (c.code << 8)), 200, 50);
        EXPECT_EQ(Pos(a).cx, c.first);
        // At a width of 200 one percent is two pixels, so half the pixel width is the share: 60
        // pixels for 30 percent.
        EXPECT_EQ(QueryCellData(frame)->share, c.first / 2);
        WinDestroyWindow(frame);
    }
}

// CELL_SPLITBAR is set in all the cases, to show that the flag alone makes no bar: two visible
// children are needed as well.
TEST_F(CellTest, OneChildOrOneHiddenFillsTheCellWithoutBar) {
    const struct {
        const char* name;
        CellDef def;
        ULONG shown;
    } cases[] = {
        {"second missing", Inner(CELL_SIDEBYSIDE | CELL_SPLITBAR, &kLeafA, nullptr), kA},
        {"second of kind 3", Inner(CELL_STACKED | CELL_SPLITBAR, &kLeafA, &kNothing), kA},
        {"first hidden", Inner(CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_HIDEFIRST), kB},
        {"second hidden", Inner(CELL_STACKED | CELL_SPLITBAR | CELL_HIDESECOND), kA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.def, 301, 200);
        // The remaining child gets the whole 301 by 200, with no two pixels kept back for a bar.
        EXPECT_EQ(PlaceOf(WinWindowFromID(frame, c.shown)), (Place{0, 0, 301, 200}));
        EXPECT_EQ(Pos(client).cy, 0);
        EXPECT_FALSE(WinIsWindowVisible(client) && Pos(client).cx > 0 && Pos(client).cy > 0);
        const HWND other = WinWindowFromID(frame, c.shown == kA ? kB : kA);
        // A child that is missing or of kind CELL_NONE has no window at all, while a hidden one
        // may exist and must then have no area.
        if (other != NULLHANDLE) {
            EXPECT_EQ(Pos(other).cx * Pos(other).cy, 0); // never laid out
        }
        WinDestroyWindow(frame);
    }
    EXPECT_EQ(CreateCell(&kNothing, parent, NULLHANDLE), NULLHANDLE);
    EXPECT_EQ(CreateCell(nullptr, parent, NULLHANDLE), NULLHANDLE);
}

// An item with id 0 ends the list, so the arrays carry no count.
constexpr ToolbarItem kTwoButtons[] = {{IDM_OPEN, nullptr}, {IDM_SAVE, nullptr}, {0, nullptr}};
constexpr ToolbarItem kOneButton[] = {{IDM_CONFIGURE_RECORD, nullptr}, {0, nullptr}};

TEST_F(CellTest, ToolbarsOnEveryEdgeTopAndBottomSpanTheWidth) {
    // A single child without a bar, so its rectangle shows directly what the toolbars leave over.
    Build(Inner(CELL_SIDEBYSIDE, &kLeafA, nullptr), 400, 300);
    const ToolbarDef top{TB_TOP | TB_VERTICAL, 901, kTwoButtons}; // vertical is dropped
    const ToolbarDef left{TB_LEFT | TB_VERTICAL, 902, kOneButton};
    const HWND tTop = CreateToolbar(frame, &top);
    const HWND tLeft = CreateToolbar(frame, &left);
    ASSERT_NE(tTop, NULLHANDLE);
    ASSERT_NE(tLeft, NULLHANDLE);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(tTop, CELLM_QUERYTOOLBARFLAGS, MPVOID, MPVOID)), TB_TOP);
    // A thin border around 32-pixel buttons: 34 across.
    EXPECT_EQ(PlaceOf(tTop), (Place{0, 266, 400, 34}));
    // The top toolbar takes its 34 pixels first, which leaves 300 - 34 = 266 of height for the
    // left one. The child then starts at x = 34 and is 400 - 34 = 366 wide.
    EXPECT_EQ(PlaceOf(tLeft), (Place{0, 0, 34, 266}));
    EXPECT_EQ(PlaceOf(a), (Place{34, 0, 366, 266}));
    // The stored rectangle is the area left for the children, so its left and top edges move in
    // with the toolbars.
    const RECTL cell = QueryCellData(frame)->cell;
    EXPECT_EQ(cell.xLeft, 34);
    EXPECT_EQ(cell.yTop, 266);

    // Bottom and right: the bottom one spans the width too, the right one the rest.
    const ToolbarDef bottom{TB_BOTTOM, 903, kOneButton};
    const ToolbarDef right{TB_RIGHT | TB_VERTICAL, 904, kOneButton};
    // The order of creation does not decide the layout: the bottom toolbar comes after the left
    // one and still spans the full width. The side toolbars move up by 34 and shrink to 300 - 2 *
    // 34 = 232, and the child is left with 400 - 2 * 34 = 332 by 232.
    const HWND tBottom = CreateToolbar(frame, &bottom);
    const HWND tRight = CreateToolbar(frame, &right);
    EXPECT_EQ(PlaceOf(tBottom), (Place{0, 0, 400, 34}));
    EXPECT_EQ(PlaceOf(tTop), (Place{0, 266, 400, 34}));
    EXPECT_EQ(PlaceOf(tRight), (Place{366, 34, 34, 232}));
    EXPECT_EQ(PlaceOf(tLeft), (Place{0, 34, 34, 232}));
    EXPECT_EQ(PlaceOf(a), (Place{34, 34, 332, 232}));
}

TEST_F(CellTest, FindingWindowsAndTheirCells) {
    constexpr CellDef innerWithId = {CELL_STACKED, nullptr, "",      0,       60,
                                     &kLeafA,      &kLeafB, nullptr, nullptr, 0};
    constexpr CellDef notebook = Leaf(1004);
    // Not constexpr like the two above: it points to local variables, whose addresses are no
    // constants. They must outlive its use by CreateCell.
    const CellDef outer{CELL_SIDEBYSIDE | CELL_SPLITBAR,
                        nullptr,
                        "",
                        0,
                        100,
                        &notebook,
                        &innerWithId,
                        nullptr,
                        nullptr,
                        0};
    Build(outer, 400, 300);
    const ToolbarDef def{TB_TOP, 901, kTwoButtons};
    const HWND toolbar = CreateToolbar(frame, &def);
    const HWND nested = WinWindowFromID(frame, 60);
    ASSERT_NE(nested, NULLHANDLE);
    // WinWindowFromID looks at direct children only, so the second leaf is reached through the
    // nested cell. CellWindowFromId must find the same window from the outer frame.
    const HWND deepB = WinWindowFromID(nested, kB);
    ASSERT_NE(deepB, NULLHANDLE);

    EXPECT_EQ(CellWindowFromId(frame, 1004), WinWindowFromID(frame, 1004));
    EXPECT_EQ(CellWindowFromId(frame, kB), deepB);
    EXPECT_EQ(CellWindowFromId(frame, 60), nested);
    // The search includes the window it starts from and goes on into the toolbars: the frame's own
    // id gives the frame, and a button's id gives the button.
    EXPECT_EQ(CellWindowFromId(frame, 100), frame);
    EXPECT_EQ(CellWindowFromId(frame, IDM_SAVE), WinWindowFromID(toolbar, IDM_SAVE));
    EXPECT_EQ(CellWindowFromId(frame, 999), NULLHANDLE);
    // Only the low 16 bits of an id count.
    EXPECT_EQ(CellWindowFromId(frame, 0x10000 | 1004), WinWindowFromID(frame, 1004));

    // Asks for the cell that directly holds the window with this id. The outer cell's own id gives
    // none, since no cell below it holds the outer one, and the leaf of the nested cell gives the
    // nested cell, not the outer one.
    const auto owning = [this](ULONG id) {
        return HWNDFROMMP(WinSendMsg(frame, CELLM_FINDOWNINGCELL, MPFROMLONG(id), MPVOID));
    };
    EXPECT_EQ(owning(100), NULLHANDLE);
    EXPECT_EQ(owning(1004), frame);
    EXPECT_EQ(owning(60), frame);
    EXPECT_EQ(owning(kB), nested);
    EXPECT_EQ(owning(999), NULLHANDLE);
}

// Kept outside the fixture because a window procedure is a plain function without access to the
// test object. The test that uses it has to clear it first.
std::vector<ULONG> g_clientMessages;

MRESULT MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Commands are recorded and stop here, their id being the low 16 bits of the first parameter.
    // All other messages go on to the procedure that this one replaced.
    if (msg == WM_COMMAND) {
        g_clientMessages.push_back(SHORT1FROMMP(mp1));
        return nullptr;
    }
    return CellCallPrevious(hwnd, msg, mp1, mp2);
}

int g_leafCalls = 0;

// Counts and changes nothing: the result of the previous procedure is handed back, so the leaf
// behaves as if it had not been subclassed.
MRESULT LeafSubclass(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ++g_leafCalls;
    return CellCallPrevious(hwnd, msg, mp1, mp2);
}

TEST_F(CellTest, TheMainWindowShapeFindsItsNotebookAndChainsItsProcedures) {
    g_clientMessages.clear();
    g_leafCalls = 0;
    constexpr CellDef notebook = {CELL_WINDOW, "Test.Leaf", "",           WS_VISIBLE, 1004,
                                  nullptr,     nullptr,     LeafSubclass, nullptr,    0};
    // A cell on the desktop takes frame creation flags where a leaf has its window style. The
    // client's procedure stands in the second procedure slot, while the notebook's subclass is in
    // the first.
    const CellDef main{CELL_SIDEBYSIDE,
                       nullptr,
                       "Corvane1.5",
                       FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                           FCF_TASKLIST,
                       100,
                       &notebook,
                       nullptr,
                       nullptr,
                       MainClientProc,
                       0};
    const HWND top = CreateCell(&main, HWND_DESKTOP, NULLHANDLE);
    ASSERT_NE(top, NULLHANDLE);
    WinSetWindowPos(top, NULLHANDLE, 50, 50, 500, 300, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    const HWND nb = CellWindowFromId(top, 1004);
    ASSERT_EQ(nb, WinWindowFromID(top, 1004));
    const SWP s = Pos(nb);
    // The child gets the full 500 by 300 of the frame, so title bar and border take nothing away
    // from the cell's area.
    EXPECT_EQ(s.cx, 500);
    EXPECT_EQ(s.cy, 300);
    char title[32];
    WinQueryWindowText(top, sizeof title, title);
    EXPECT_STREQ(title, "Corvane1.5");
    // The description does not ask for WS_ANIMATE; a window on the desktop gets it when it is
    // created.
    EXPECT_NE(WinQueryWindowULong(top, QWL_STYLE) & WS_ANIMATE, 0u);
    EXPECT_EQ(WinQueryWindowUShort(top, QWS_ID), 100);
    // Without an owner the frame owns everything below.
    EXPECT_EQ(WinQueryWindow(nb, QW_OWNER), top);

    // The leaf's procedure sees its messages and hands them on.
    WinSetWindowText(nb, "pages");
    char text[16];
    WinQueryWindowText(nb, sizeof text, text);
    // The text comes back only if LeafSubclass passed both messages on, and the counter shows that
    // it was called at all.
    EXPECT_STREQ(text, "pages");
    EXPECT_GT(g_leafCalls, 0);
    EXPECT_NE(CellPreviousProcedure(nb), nullptr);

    // The frame passes commands to its client, whose procedure came from the description.
    WinPostMsg(top, WM_COMMAND, MPFROMLONG(IDM_EXIT), MPVOID);
    // WM_COMMAND was posted, not sent, so it reaches the client only when the queue is run.
    pmtest::RunUntilIdle();
    EXPECT_EQ(g_clientMessages, std::vector<ULONG>{IDM_EXIT});
}

// The share is kept in whole percent, so the bar may end a little short of the pointer. Dragged 30
// pixels right from 150 it is let go at 180, which is 59 percent of 301, and the layout then puts
// it at 301 * 59 / 100 = 177. In the stacked cell 100 - 20 = 80 of 200 is exactly 40 percent.
// Beyond the edges the share stops at 2 and 98, so neither child vanishes.
TEST_F(CellTest, DraggingTheBarSetsTheShareWithinTwoAndNinetyEight) {
    const struct {
        const char* name;
        ULONG kind;
        LONG dx, dy;
        LONG share;
    } cases[] = {
        {"to the right edge", CELL_SIDEBYSIDE, 1000, 0, 98},
        {"to the left edge", CELL_SIDEBYSIDE, -1000, 0, 2},
        {"30 pixels right", CELL_SIDEBYSIDE, 30, 0, 180 * 100 / 301},
        {"to the top edge", CELL_STACKED, 0, 1000, 98},
        {"20 pixels down", CELL_STACKED, 0, -20, 80 * 100 / 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(Inner(c.kind | CELL_SPLITBAR), 301, 200);
        DragBar(c.dx, c.dy);
        EXPECT_EQ(QueryCellData(frame)->share, c.share);
        const bool sideBySide = c.kind == CELL_SIDEBYSIDE;
        const LONG t = sideBySide ? 301 : 200;
        const Along m = Measure(a, client, b, sideBySide);
        EXPECT_EQ(m.first, t * c.share / 100);
        EXPECT_EQ(m.barAt, m.first);
        // The second child must reach the far edge exactly, with no pixel lost to the rounding of
        // the share.
        EXPECT_EQ(m.secondAt + m.second, t);
        WinDestroyWindow(frame);
    }
}

// At 40 percent the bar lies at 301 * 40 / 100 = 120. Working the share out again from that place
// would give 120 * 100 / 301 = 39, so a press without a move must leave the share alone, or each
// click would shift the bar.
TEST_F(CellTest, ABarPressedAndReleasedInPlaceOrCancelledStays) {
    Build(Inner(CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_SHARE(4)), 301, 200);
    const Along before = Measure(a, client, b, true);
    const POINTL o = Origin(client);
    pmtest::AnswerTrack([o] { pmtest::ReleaseButton(HWND_DESKTOP, o.x + 1, o.y + 1); });
    pmtest::PressButton(client, 1, 1);
    EXPECT_EQ(QueryCellData(frame)->share, 40);
    // Here the pointer does move, but the escape key ends the tracking before the release, so the
    // old share stays. The button is still down after that and is let go below.
    pmtest::AnswerTrack([o] {
        pmtest::MoveMouse(HWND_DESKTOP, o.x + 60, o.y + 1);
        pmtest::PressKey(HWND_DESKTOP, VK_ESC);
    });
    pmtest::PressButton(client, 1, 1);
    pmtest::ReleaseButton(HWND_DESKTOP, o.x + 60, o.y + 1);
    EXPECT_EQ(QueryCellData(frame)->share, 40);
    const Along after = Measure(a, client, b, true);
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(after.barAt, before.barAt);
    EXPECT_EQ(after.second, before.second);
}

TEST_F(CellTest, TurningTwiceWithTheSecondButton) {
    // CELL_FIXEDFIRST without CELL_FIXED fixes no size: the share of one half still holds, and the
    // flag only says which child gives up the bar's pixels.
    Build(Inner(CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_FIXEDFIRST), 301, 200);
    // The point must lie on the bar: it is two pixels wide and 200 high here, so x is 0 and y can
    // be 10.
    pmtest::Click(client, 0, 10, 2);
    // B at the bottom, A on top; the bar's pixels still come from A, now the second.
    CellData* cd = QueryCellData(frame);
    EXPECT_EQ(cd->flags & 0xFF, CELL_STACKED | CELL_SPLITBAR | CELL_FIXEDSECOND);
    // B is now the first child. It has the full half of 200, and A gives the two pixels: 200 - 100
    // - 2 = 98.
    Along m = Measure(b, client, a, false);
    EXPECT_EQ(m.firstAt, 0);
    EXPECT_EQ(m.first, 100);
    EXPECT_EQ(m.barAt, 100);
    EXPECT_EQ(m.secondAt, 102);
    EXPECT_EQ(m.second, 98);
    EXPECT_EQ(Pos(a).cx, 301);
    // The bar now lies flat, so the coordinates change places to stay on it.
    pmtest::Click(client, 10, 0, 2);
    // B left, A right, the share still applying to the first child, now B.
    EXPECT_EQ(cd->flags & 0xFF, CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_FIXEDFIRST);
    // This turn keeps the order of the children and changes only the side flag. So B gives the
    // bar's pixels this time: 150 - 2 = 148, and A has 301 - 150 = 151.
    m = Measure(b, client, a, true);
    EXPECT_EQ(m.firstAt, 0);
    EXPECT_EQ(m.first, 148);
    EXPECT_EQ(m.barAt, 148);
    EXPECT_EQ(m.secondAt, 150);
    EXPECT_EQ(m.second, 151);
    EXPECT_EQ(cd->share, 50);
}

TEST_F(CellTest, ASplitWindowAsShown) {
    // Static, so that the descriptions can point to each other and still be constants.
    static constexpr CellDef list = {CELL_WINDOW, WC_LISTBOX, "",      WS_VISIBLE, 21,
                                     nullptr,     nullptr,    nullptr, nullptr,    0};
    static constexpr CellDef notes = {
        CELL_WINDOW,
        WC_MLE,
        "A movable split at the left, raised;\na fixed one below, sunken.",
        WS_VISIBLE | MLS_BORDER | MLS_WORDWRAP,
        22,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        0};
    static constexpr CellDef field = {CELL_WINDOW,
                                      WC_MLE,
                                      "60 pixels, fixed",
                                      WS_VISIBLE | MLS_BORDER,
                                      23,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      0};
    // The fixed size goes to the first child, which is the lower one in a stacked cell. Of the 60
    // pixels the bar takes two, hence the 58 checked below.
    static constexpr CellDef right = {CELL_STACKED | CELL_SPLITBAR | CELL_FIXED | CELL_FIXEDFIRST,
                                      nullptr,
                                      "",
                                      0,
                                      24,
                                      &field,
                                      &notes,
                                      nullptr,
                                      nullptr,
                                      60};
    static constexpr CellDef top = {CELL_SIDEBYSIDE | CELL_SPLITBAR | CELL_SHARE(3),
                                    nullptr,
                                    "Split cell",
                                    FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_TASKLIST,
                                    25,
                                    &list,
                                    &right,
                                    nullptr,
                                    nullptr,
                                    0};
    const HWND window = CreateCell(&top, HWND_DESKTOP, NULLHANDLE);
    ASSERT_NE(window, NULLHANDLE);
    for (PCSZ item : {"Mail", "Bank", "Shop", "Work"}) {
        WinSendMsg(CellWindowFromId(window, 21), LM_INSERTITEM,
                   MPFROMLONG(static_cast<ULONG>(LIT_END)), MPFROMP(item));
    }
    WinSetWindowPos(window, NULLHANDLE, 60, 60, 420, 260, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    // Lets the posted messages and the painting finish before sizes and pixels are looked at.
    pmtest::RunUntilIdle();
    EXPECT_EQ(Pos(CellWindowFromId(window, 21)).cx, 126); // 30 percent of 420
    const HWND inner = CellWindowFromId(window, 24);
    EXPECT_EQ(Pos(CellWindowFromId(window, 23)).cy, 58);
    // The bar lies at 126 and 127, directly after the list, so the nested cell begins at 128. The
    // two pixels read from the picture are the light and the dark line of this raised bar.
    EXPECT_EQ(Pos(inner).x, 128);
    const QImage shot = Shot(window, "layout-cell-split.png");
    EXPECT_EQ(At(shot, 126, 100), Rgb(CLR_WHITE));
    EXPECT_EQ(At(shot, 127, 100), Rgb(CLR_BLACK));
}

// Painting and pointer of the four kinds of bar, each in a test of its own so that the
// pointer starts from the arrow.
struct BarLook {
    const char* name;
    ULONG flags;
    LONG at; // where the bar's first line is, along the split
    LONG firstLine;
    LONG secondLine;
    LONG pointer;
};

// Has the helpers of CellTest and runs its one test body once per BarLook, each time with a new
// fixture.
class BarLookTest : public CellTest, public ::testing::WithParamInterface<BarLook> {};

TEST_P(BarLookTest, RaisedWhenMovableSunkenWhenFixed) {
    const BarLook& c = GetParam();
    const bool sideBySide = (c.flags & CELL_KINDMASK) == CELL_SIDEBYSIDE;
    // The size 80 is always passed but counts only in the cases with CELL_FIXED, where the bar
    // lies at 80 - 2 = 78. The others split in half, with the bar at 150 of 301 or at 100 of 200.
    Build(Inner(c.flags | CELL_SPLITBAR, &kLeafA, &kLeafB, 80), 301, 200);
    const QImage shot = Shot(frame, std::string("layout-bar-") + c.name + ".png");
    // The middle across the split, away from the ends of the bar: 100 of a height of 200, or 150
    // of a width of 301.
    const LONG mid = sideBySide ? 100 : 150;
    const auto pixel = [&](LONG along) {
        return sideBySide ? At(shot, along, mid) : At(shot, mid, along);
    };
    // A raised bar has its light line at the left or at the top, a sunken one has the two swapped.
    // Since y counts upwards, the first line of a stacked bar is the lower one, so a raised one
    // starts with black.
    EXPECT_EQ(pixel(c.at), Rgb(c.firstLine));
    EXPECT_EQ(pixel(c.at + 1), Rgb(c.secondLine));

    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), arrow);
    pmtest::MoveMouse(client, sideBySide ? 1 : 50, sideBySide ? 50 : 1);
    // Over a movable bar the pointer shows the direction of the drag; over a fixed one it has to
    // stay the arrow.
    EXPECT_EQ(WinQueryPointer(HWND_DESKTOP), WinQuerySysPointer(HWND_DESKTOP, c.pointer, FALSE));

    if ((c.flags & CELL_FIXED) != 0) {
        // Neither button does anything: no tracking starts (it would find no answer), no turn.
        const Along before = Measure(a, client, b, sideBySide);
        pmtest::Click(client, 1, 1);
        pmtest::Click(client, 1, 1, 2);
        const Along after = Measure(a, client, b, sideBySide);
        EXPECT_EQ(QueryCellData(frame)->flags & CELL_KINDMASK, c.flags & CELL_KINDMASK);
        EXPECT_EQ(after.first, before.first);
        EXPECT_EQ(after.barAt, before.barAt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bars, BarLookTest,
    ::testing::Values(BarLook{"side-by-side", CELL_SIDEBYSIDE, 150, CLR_WHITE, CLR_BLACK,
                              SPTR_SIZEWE},
                      BarLook{"side-by-side-fixed", CELL_SIDEBYSIDE | CELL_FIXED | CELL_FIXEDFIRST,
                              78, CLR_BLACK, CLR_WHITE, SPTR_ARROW},
                      BarLook{"stacked", CELL_STACKED, 100, CLR_BLACK, CLR_WHITE, SPTR_SIZENS},
                      BarLook{"stacked-fixed", CELL_STACKED | CELL_FIXED | CELL_FIXEDFIRST, 78,
                              CLR_WHITE, CLR_BLACK, SPTR_ARROW}),
    [](const ::testing::TestParamInfo<BarLook>& test) {
        // GoogleTest does not accept dashes in the names of parameterised tests, so
        // "side-by-side-fixed" becomes "sidebysidefixed". The names have to differ after this as
        // well.
        std::string name = test.param.name;
        std::erase(name, '-');
        return name;
    });

} // namespace
