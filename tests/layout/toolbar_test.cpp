// The toolbar: the application's buttons, hints and bubbles, commands, floating, docking
// and turning by the grip, and the list of buttons.

#include "fixture.h"
#include "resources/command_ids.h"
#include "toolbarlayout/toolbarlayout.h"

#include <map>

namespace {

// Global because a window procedure has no access to the fixture. ClientProc appends to it and
// SetUp empties it, so that a test doesn't see the commands of the one before.
std::vector<std::pair<ULONG, ULONG>> g_commands; // (mp1, mp2) of WM_COMMAND

// The procedure that kMain gives to the cell. It records WM_COMMAND and stops it there; other
// messages go on through CellCallPrevious, so the cell keeps its own behaviour.
MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        g_commands.emplace_back(LONGFROMMP(mp1), LONGFROMMP(mp2));
        return nullptr;
    }
    return CellCallPrevious(hwnd, msg, mp1, mp2);
}

// Fills its whole rectangle, not just the part to be updated. The pair of WinBeginPaint and
// WinEndPaint also validates the window; without it WM_PAINT would come again and again.
MRESULT PaperProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        WinFillRect(hps, &r, SYSCLR_WINDOW);
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Stands in for the menu bar, which the menu control provides.
MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL r;
        WinQueryWindowRect(hwnd, &r);
        const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
        RECTL text = r;
        text.xLeft += 8;
        WinDrawText(hps, -1, "File    Page    Record    View    Option", &text, SYSCLR_MENUTEXT,
                    SYSCLR_MENU, DT_LEFT | DT_VCENTER | DT_ERASERECT);
        WinEndPaint(hps);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The pane that fills whatever the menu and the toolbars leave. SetUp finds it by the id 1004, and
// its size shows how much room a toolbar takes.
constexpr CellDef kPages = {CELL_WINDOW, "Test.Paper", "",      WS_VISIBLE, 1004,
                            nullptr,     nullptr,      nullptr, nullptr,    0};
// No FCF_MENU here: SetUp adds the menu window itself, under the id a frame expects.
constexpr CellDef kMain = {CELL_SIDEBYSIDE,
                           nullptr,
                           "Corvane1.5",
                           FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST,
                           100,
                           &kPages,
                           nullptr,
                           nullptr,
                           ClientProc,
                           0};

// The expected order, by index: separators at 3, 8, 10 and 12, the password button at 11, the lock
// at 13. The tests index ToolbarData::items with the same numbers.
constexpr ULONG kAppItems[] = {IDM_OPEN,           IDM_SAVE,
                               IDM_SAVE_AS,        TB_SEPARATOR,
                               IDM_CONFIGURE_PAGE, IDM_CONFIGURE_RECORD,
                               IDM_SHOW_EXPIRED,   IDM_EXECUTE_PROGRAM,
                               TB_SEPARATOR,       IDM_EXIT,
                               TB_SEPARATOR,       IDM_PASSWORD_DISPLAY,
                               TB_SEPARATOR,       IDM_LOCK};
// A row: the grip, ten buttons, four separators; the thin border or the dialog border.
constexpr LONG kRowLength = 8 + 10 * 32 + 4 * 7;

// The application's main window shape with a stand-in menu bar, at (40, 60), 600 by 400.
class ToolbarTest : public LayoutTest {
protected:
    // The base class comes first because it provides hab and registers the layout classes.
    // Test.Paper must be registered before CreateCell, since kPages names that class.
    void SetUp() override {
        LayoutTest::SetUp();
        g_commands.clear();
        WinRegisterClass(hab, "Test.Paper", PaperProc, CS_SIZEREDRAW, 4);
        WinRegisterClass(hab, "Test.Menu", MenuProc, CS_SIZEREDRAW, 4);
        frame = CreateCell(&kMain, HWND_DESKTOP, NULLHANDLE);
        ASSERT_NE(frame, NULLHANDLE);
        // Created with no size under FID_MENU, the id by which a frame finds its menu bar. It must
        // exist before the frame is sized below, so that the layout then makes room for it.
        menu = WinCreateWindow(frame, "Test.Menu", "", WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP,
                               FID_MENU, nullptr, nullptr);
        // The frame's right edge comes to 640 and its top to 460 in desktop coordinates; the
        // docking tests calculate with these numbers.
        WinSetWindowPos(frame, NULLHANDLE, 40, 60, 600, 400, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        pages = WinWindowFromID(frame, 1004);
        menuHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYMENU);
        SWP desk;
        WinQueryWindowPos(HWND_DESKTOP, &desk);
        screen = SIZEL{desk.cx, desk.cy};
    }

    // Sets the toolbar and grip members, on which Data, Flags, Button and the drag helpers rely. A
    // test that calls CreateToolbar itself has to set toolbar, and grip too if it drags.
    HWND AppToolbar() {
        toolbar = CreateToolbar(frame, &ToolbarLayout);
        EXPECT_NE(toolbar, NULLHANDLE);
        grip = WinWindowFromID(toolbar, FID_CLIENT);
        return toolbar;
    }

    // Reads from the window that the member toolbar holds at the moment, so it can't be used once
    // that window is destroyed.
    ToolbarData& Data() const {
        return *static_cast<ToolbarData*>(WinQueryWindowPtr(toolbar, QWL_USER));
    }
    ULONG Flags() const {
        return LONGFROMMR(WinSendMsg(toolbar, CELLM_QUERYTOOLBARFLAGS, MPVOID, MPVOID));
    }
    HWND Button(ULONG id) const { return WinWindowFromID(toolbar, id); }

    // Presses the grip and lets go once the toolbar's rectangle has moved by (dx, dy).
    void DragGrip(LONG dx, LONG dy) {
        // The grip is pressed 4 pixels in from its lower-left corner. Origin gives desktop
        // coordinates, which the tracking answer needs because the grip itself may move.
        const POINTL from{Origin(grip).x + 4, Origin(grip).y + 4};
        const POINTL to{from.x + dx, from.y + dy};
        // Set up before the press: pressing the grip starts the tracking, and the answer supplies
        // the move and the release that end it. The target is captured by value, so the answer
        // holds its own copy.
        pmtest::AnswerTrack([to] {
            pmtest::MoveMouse(HWND_DESKTOP, to.x, to.y);
            pmtest::ReleaseButton(HWND_DESKTOP, to.x, to.y);
        });
        pmtest::PressButton(grip, 4, 4);
        lastPointer = to;
    }
    // Moves the toolbar's rectangle so that its lower-left corner lands at (x, y).
    void DragTo(LONG x, LONG y) {
        const SWP s = Pos(toolbar);
        const POINTL o = Origin(toolbar);
        // An attached column is stretched to the height of the frame, while the dragged rectangle
        // has the toolbar's own length and the same top. Its lower edge therefore lies higher than
        // the window's: a window 380 high with a length of 358 gives 22. In the other cases the
        // two corners coincide and the lift is 0.
        const LONG lift = (Flags() & TB_ATTACHMASK) != 0 && (Flags() & TB_VERTICAL) != 0
                              ? s.cy - QueryToolbarSize(toolbar).cy
                              : 0;
        DragGrip(x - o.x, y - (o.y + lift));
    }

    // The desktop around these windows, as it shows them.
    void Compose(const std::vector<HWND>& windows, const std::string& name) {
        // Starts inside out, with the left at the screen's right and the right at 0, so that the
        // first window's edges replace all four values.
        RECTL box{screen.cx, screen.cy, 0, 0};
        for (HWND w : windows) {
            const SWP s = Pos(w);
            const POINTL o = Origin(w);
            box = RECTL{std::min(box.xLeft, o.x), std::min(box.yBottom, o.y),
                        std::max(box.xRight, o.x + s.cx), std::max(box.yTop, o.y + s.cy)};
        }
        // Adds a margin of 12 pixels and cuts it at the screen. The frame alone gives (28, 48) to
        // (652, 472) on a screen large enough.
        box = RECTL{std::max<LONG>(box.xLeft - 12, 0), std::max<LONG>(box.yBottom - 12, 0),
                    std::min(box.xRight + 12, screen.cx), std::min(box.yTop + 12, screen.cy)};
        EXPECT_TRUE(pmtest::GrabScreenPng(box, pmtest::ArtifactPath(name)));
    }

    HWND frame = NULLHANDLE;
    HWND menu = NULLHANDLE;
    HWND pages = NULLHANDLE;
    HWND toolbar = NULLHANDLE;
    HWND grip = NULLHANDLE;
    // The system's menu height, by which the expected heights inside the frame are reduced.
    LONG menuHeight = 0;
    SIZEL screen{0, 0};
    // Where DragGrip last let go, in desktop coordinates.
    POINTL lastPointer{0, 0};
};

TEST_F(ToolbarTest, TheApplicationsToolbarOrderSizesAndHints) {
    AppToolbar();
    EXPECT_EQ(WinQueryWindowUShort(toolbar, QWS_ID), IDR_TOOLBAR);
    EXPECT_EQ(WinQueryWindow(toolbar, QW_PARENT), frame);
    EXPECT_EQ(Flags(), TB_TOP);
    const ToolbarData& td = Data();
    ASSERT_EQ(td.items.size(), std::size(kAppItems));
    EXPECT_EQ(td.count, std::size(kAppItems));

    const std::map<ULONG, std::string> hints = {{IDM_OPEN, " Open file "},
                                                {IDM_SAVE, " Save file "},
                                                {IDM_SAVE_AS, " Save file with new name "},
                                                {IDM_CONFIGURE_PAGE, "Page configuration"},
                                                {IDM_CONFIGURE_RECORD, "Record configuration"},
                                                {IDM_SHOW_EXPIRED, "Filter expired records"},
                                                {IDM_EXECUTE_PROGRAM, "Execute program"},
                                                {IDM_EXIT, " Exit application "},
                                                {IDM_PASSWORD_DISPLAY, "Show/Hide passwords"},
                                                {IDM_LOCK, "Lock"}};
    // Items follow each other from 9 pixels into the client, after the 8-pixel grip.
    LONG x = 1 + 9;
    // Walks the items with a running x: the first three buttons lie at 10, 42 and 74, the
    // separator at 106, and the next button at 113, as a separator is 7 wide.
    for (std::size_t i = 0; i < td.items.size(); ++i) {
        const ULONG id = kAppItems[i];
        SCOPED_TRACE(id);
        const HWND item = td.items[i];
        EXPECT_EQ(WinQueryWindowUShort(item, QWS_ID), id);
        const LONG width = id == TB_SEPARATOR ? 7 : 32;
        EXPECT_EQ(PlaceOf(item), (Place{x, 1, width, 32}));
        EXPECT_TRUE(WinIsWindowVisible(item));
        x += width;
        // Separators have a place but no entry in the hints, and hints.at would throw for their
        // id.
        if (id == TB_SEPARATOR) {
            continue;
        }
        const NuTBClass* button = ToolbarButtonList()->FindById(id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Window(), item);
        EXPECT_EQ(button->Hint(), hints.at(id));
        char text[16];
        WinQueryWindowText(item, sizeof text, text);
        EXPECT_EQ(std::string(text), "#" + std::to_string(id)); // the bitmap of its id
        BITMAPINFOHEADER2 info{};
        // GPI reads cbFix to learn how much of the structure it may fill, so it has to be set
        // before the query.
        info.cbFix = sizeof info;
        EXPECT_TRUE(GpiQueryBitmapInfoHeader(const_cast<NuTBClass*>(button)->QueryBitmap(), &info));
        EXPECT_EQ(info.cx, 32u);
        EXPECT_EQ(info.cy, 32u);
        // The button is a child of the toolbar but owned by the frame, and a PM control reports to
        // its owner.
        EXPECT_EQ(WinQueryWindow(item, QW_OWNER), frame);
    }
    const SWP g = Pos(grip);
    EXPECT_EQ(g.x, 1);
    EXPECT_EQ(g.cx, 8);
    EXPECT_EQ(g.cy, 32);

    // The toolbar's own size is 356 + 2 = 358 by 34, with a border of 1 on each side. The attached
    // window is wider, as it spans the frame.
    const SIZEL size = QueryToolbarSize(toolbar);
    EXPECT_EQ(size.cx, kRowLength + 2);
    EXPECT_EQ(size.cy, 34);
    // Attached at the top, under the menu bar, across the whole width.
    EXPECT_EQ(PlaceOf(toolbar), (Place{0, 400 - menuHeight - 34, 600, 34}));
    const SWP p = Pos(pages);
    EXPECT_EQ(p.cy, 400 - menuHeight - 34);
    EXPECT_EQ(p.cx, 600);

    // Found through the cell; of several separators the last.
    EXPECT_EQ(CellWindowFromId(frame, IDM_PASSWORD_DISPLAY), td.items[11]);
    EXPECT_EQ(CellWindowFromId(frame, TB_SEPARATOR), td.items[12]);
    Compose({frame}, "layout-toolbar-attached-plain.png");
}

// The command must reach ClientProc by way of the queue: nothing is recorded right after the
// click, one entry once the queue has run.
TEST_F(ToolbarTest, AReleasedButtonPostsItsCommandToTheCell) {
    AppToolbar();
    pmtest::MoveMouse(Button(IDM_SAVE), 16, 16);
    pmtest::Click(Button(IDM_SAVE), 16, 16);
    EXPECT_TRUE(g_commands.empty()); // posted, not sent
    pmtest::RunUntilIdle();
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].first, 205u);
    EXPECT_EQ(g_commands[0].second, 205u); // the id in the low half, 0 in the high half

    // Let go away from the button: no command.
    pmtest::PressButton(Button(IDM_EXIT), 16, 16);
    // The desktop point (5, 5) lies outside the frame, which starts at (40, 60). The count staying
    // at 1 shows that a press alone has no effect.
    pmtest::ReleaseButton(HWND_DESKTOP, 5, 5);
    pmtest::RunUntilIdle();
    EXPECT_EQ(g_commands.size(), 1u);
}

// Checks one pixel in the middle of each edge of the 32 by 32 button. At counts from the lower
// left, so (16, 31) is the top edge and (16, 0) the bottom.
TEST_F(ToolbarTest, ButtonsRaiseUnderThePointerAndSinkWhenPressed) {
    AppToolbar();
    const HWND b = Button(IDM_EXECUTE_PROGRAM);
    // Taken before the pointer comes near, as the reference for the later states without an edge.
    const QImage plain = Shot(b, "layout-button-plain.png");
    const QRgb white = Rgb(CLR_WHITE);
    const QRgb dark = Rgb(CLR_DARKGRAY);

    pmtest::MoveMouse(b, 0, 16); // on the edge is not inside
    EXPECT_NE(WinQueryCapture(HWND_DESKTOP), b);
    pmtest::MoveMouse(b, 1, 16);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), b);
    // Raised means light at the left and top, dark at the right and bottom. Pressing swaps the two
    // colours.
    QImage shot = Shot(b, "layout-button-raised.png");
    EXPECT_EQ(At(shot, 0, 16), white);
    EXPECT_EQ(At(shot, 16, 31), white);
    EXPECT_EQ(At(shot, 31, 16), dark);
    EXPECT_EQ(At(shot, 16, 0), dark);

    pmtest::PressButton(b, 16, 16);
    shot = Shot(b, "layout-button-sunken.png");
    EXPECT_EQ(At(shot, 0, 16), dark);
    EXPECT_EQ(At(shot, 16, 31), dark);
    EXPECT_EQ(At(shot, 31, 16), white);
    EXPECT_EQ(At(shot, 16, 0), white);
    // The release is inside the button, yet the edge goes back to plain and not to raised,
    // although the pointer still rests there.
    pmtest::ReleaseButton(b, 16, 16);
    shot = Shot(b, "layout-button-released.png");
    EXPECT_EQ(At(shot, 0, 16), At(plain, 0, 16));
    EXPECT_EQ(At(shot, 31, 16), At(plain, 31, 16));

    // Leaving must also give back the capture that entering took; otherwise the button would go on
    // receiving the mouse for other windows.
    pmtest::MoveMouse(HWND_DESKTOP, 5, 5);
    EXPECT_NE(WinQueryCapture(HWND_DESKTOP), b);
    shot = Shot(b, "layout-button-left.png");
    EXPECT_EQ(At(shot, 0, 16), At(plain, 0, 16));
}

TEST_F(ToolbarTest, TheBubbleAfter700MillisecondsUntilThePointerLeaves) {
    AppToolbar();
    const HWND b = Button(IDM_SAVE_AS);
    pmtest::MoveMouse(b, 16, 16);
    // 450 milliseconds are short of the 700. The move that follows must not restart the wait:
    // counted from the entry, 900 have passed at the next check, but counted from the move just
    // 450, and there would be no bubble yet.
    pmtest::RunFor(450);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
    pmtest::MoveMouse(b, 20, 12); // resting is moving within the button
    pmtest::RunFor(450);
    const HWND bubble = Data().bubble;
    ASSERT_NE(bubble, NULLHANDLE);
    EXPECT_EQ(WinQueryWindowUShort(bubble, QWS_ID), TB_BUBBLEID);
    EXPECT_EQ(WinQueryWindow(bubble, QW_PARENT), HWND_DESKTOP);
    EXPECT_TRUE(WinIsWindowVisible(bubble));
    const HWND text = WinWindowFromID(bubble, FID_CLIENT);
    char hint[40];
    WinQueryWindowText(text, sizeof hint, hint);
    EXPECT_STREQ(hint, " Save file with new name ");
    char font[32] = {};
    // With QPF_NOINHERIT the query finds the font only if it is set on the text window itself, not
    // on one of its parents or owners.
    WinQueryPresParam(text, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, QPF_NOINHERIT);
    EXPECT_STREQ(font, "9.WarpSans");

    // Above the button of a toolbar at the top (under it lie the cell's tabs), its left edge at
    // the button's; as large as the text and the margins.
    const SWP s = Pos(bubble);
    // The button is 32 high, so y + 32 puts the bubble's lower edge directly on the button's top.
    EXPECT_EQ(s.x, Origin(b).x);
    EXPECT_EQ(s.y, Origin(b).y + 32);
    POINTL box[TXTBOX_COUNT];
    const HPS hps = WinGetPS(text);
    // Measured in the text window's own presentation space, hence in its font. The 25 is the
    // length of the hint with its leading and trailing space.
    GpiQueryTextBox(hps, 25, hint, TXTBOX_COUNT, box);
    WinReleasePS(hps);
    EXPECT_EQ(s.cx, box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x + 6);
    EXPECT_EQ(s.cy, box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y + 6);
    EXPECT_GT(s.cx, 100);

    // Pressing removes it, and no other comes until the pointer has left; leaving removes it;
    // resting again shows it again.
    pmtest::PressButton(b, 16, 16);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
    EXPECT_FALSE(WinIsWindow(hab, bubble));
    pmtest::ReleaseButton(b, 16, 16);
    // A move within the button after the press, followed by more than 700 milliseconds, still
    // brings no bubble; going out to the desktop and back does.
    pmtest::MoveMouse(b, 18, 16);
    pmtest::RunFor(800);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
    pmtest::MoveMouse(HWND_DESKTOP, 5, 5);
    pmtest::MoveMouse(b, 16, 16);
    pmtest::RunFor(800);
    ASSERT_NE(Data().bubble, NULLHANDLE);
    pmtest::MoveMouse(HWND_DESKTOP, 5, 5);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
    // Waits once more after leaving, so that a timer left running would show itself by a new
    // bubble.
    pmtest::RunFor(800);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
    pmtest::MoveMouse(Button(IDM_PASSWORD_DISPLAY), 10, 10);
    pmtest::RunFor(800);
    ASSERT_NE(Data().bubble, NULLHANDLE);
    WinQueryWindowText(WinWindowFromID(Data().bubble, FID_CLIENT), sizeof hint, hint);
    EXPECT_STREQ(hint, "Show/Hide passwords");
    Compose({frame, Data().bubble}, "layout-toolbar-attached.png");
}

// The message box takes the mouse while the button holds the capture and shows its bubble. Both
// have to go without the pointer having moved.
TEST_F(ToolbarTest, AModalWindowTakesTheMouseAndTheBubbleFromAButton) {
    AppToolbar();
    const HWND b = Button(IDM_EXIT);
    pmtest::MoveMouse(b, 16, 16);
    pmtest::RunFor(800);
    // Both conditions are asserted first; without them the checks after the message box would pass
    // without proving anything.
    ASSERT_NE(Data().bubble, NULLHANDLE);
    ASSERT_EQ(WinQueryCapture(HWND_DESKTOP), b);
    // A message box without owner, as the application's are.
    pmtest::AnswerMessageBox(MBID_YES);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Do you want to save this file?",
                            "Warning Message", 0, MB_YESNOCANCEL),
              MBID_YES);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
    EXPECT_NE(WinQueryCapture(HWND_DESKTOP), b);
    // The pointer still rests on the button: its hint waits for it to come again.
    pmtest::RunFor(800);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
    // One pixel of movement counts as coming again: the button takes the capture back.
    pmtest::MoveMouse(b, 17, 16);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), b);
}

TEST_F(ToolbarTest, ABubbleGoesWhenThePointerHasLeftThoughTheButtonSawNoMove) {
    AppToolbar();
    const HWND b = Button(IDM_SAVE);
    pmtest::MoveMouse(b, 16, 16);
    pmtest::RunFor(800);
    ASSERT_NE(Data().bubble, NULLHANDLE);
    // The capture ends behind the button's back (another program's grab), then the pointer
    // goes.
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    // Without the capture the button gets no message for this move, so the bubble can't go by the
    // usual way. It has to be gone within the 400 milliseconds that follow.
    pmtest::MoveMouse(HWND_DESKTOP, 5, 5);
    pmtest::RunFor(400);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
}

// WinStopTimer succeeds only for a timer that exists, so its result confirms the id. The wait
// afterwards shows that the bubble depends on this timer.
TEST_F(ToolbarTest, TheHintTimerIsTheButtonsIdPlus256) {
    AppToolbar();
    const HWND b = Button(IDM_SHOW_EXPIRED);
    pmtest::MoveMouse(b, 16, 16);
    EXPECT_TRUE(WinStopTimer(hab, b, IDM_SHOW_EXPIRED + 256));
    pmtest::RunFor(800);
    EXPECT_EQ(Data().bubble, NULLHANDLE);
}

// The entry with id 0 ends the list. Of the first hint 32 characters are kept, so it is cut just
// before the comma.
constexpr ToolbarItem kOwnHints[] = {
    {IDM_OPEN, "A hint of the description itself, longer than 32 characters"},
    {IDB_PASSWORDS_HIDDEN, nullptr}, // a bitmap without a string resource
    {0, nullptr}};

TEST_F(ToolbarTest, HintsFromTheDescriptionOrNone) {
    // The flags 0 make a floating toolbar.
    const ToolbarDef def{0, 1002, kOwnHints};
    toolbar = CreateToolbar(frame, &def);
    ASSERT_NE(toolbar, NULLHANDLE);
    EXPECT_EQ(ToolbarButtonList()->FindById(IDM_OPEN)->Hint(), "A hint of the description itself");
    EXPECT_EQ(ToolbarButtonList()->FindById(IDB_PASSWORDS_HIDDEN)->Hint(), "");
    pmtest::MoveMouse(Button(IDB_PASSWORDS_HIDDEN), 16, 16);
    pmtest::RunFor(800);
    ASSERT_NE(Data().bubble, NULLHANDLE);
    // Even without a text the bubble appears. Its width is then just the margins, the same 6 that
    // are added to the text's width elsewhere.
    EXPECT_EQ(Pos(Data().bubble).cx, 6); // an empty bubble
}

// Takes one toolbar from the top edge to floating and on to a column at the left, checking at each
// stage its parent, flags, border and size and the room left for the pages.
TEST_F(ToolbarTest, DraggedToTheMiddleItFloatsAndNearTheLeftEdgeItDocksAsAColumn) {
    AppToolbar();
    const POINTL middle{screen.cx / 2 + 60, screen.cy / 2 - 40};
    const POINTL from{Origin(grip).x + 4, Origin(grip).y + 4};
    // The distance is measured from the point that DragGrip presses, so the pointer ends exactly
    // on middle.
    DragGrip(middle.x - from.x, middle.y - from.y);
    EXPECT_EQ(WinQueryWindow(toolbar, QW_PARENT), HWND_DESKTOP);
    EXPECT_EQ(Flags(), 0u);
    const ULONG style = WinQueryWindowULong(toolbar, QWL_STYLE);
    EXPECT_NE(style & FS_DLGBORDER, 0u);
    EXPECT_EQ(style & FS_BORDER, 0u);
    EXPECT_TRUE(WinIsWindowVisible(toolbar));
    // A row at the pointer, its grip under it.
    EXPECT_EQ(PlaceOf(toolbar), (Place{middle.x - 4, middle.y - 19, kRowLength + 6, 32 + 6}));
    // WinWindowFromPoint takes a pointer to the point, so it gets a copy.
    POINTL under = middle;
    EXPECT_EQ(WinWindowFromPoint(HWND_DESKTOP, &under, TRUE), grip);
    // The pages take the toolbar's place.
    EXPECT_EQ(Pos(pages).cy, 400 - menuHeight);

    pmtest::MoveMouse(Button(IDM_SAVE), 16, 16);
    pmtest::RunFor(800);
    ASSERT_NE(Data().bubble, NULLHANDLE);
    Compose({frame, toolbar, Data().bubble}, "layout-toolbar-floating.png");
    // Takes the pointer off the button first, so that the button gives up the bubble and the
    // capture before the grip is pressed.
    pmtest::MoveMouse(HWND_DESKTOP, 1, 1);

    // Its left edge 5 pixels right of the frame's left edge, in the frame's middle.
    DragTo(40 + 5, 60 + 150);
    EXPECT_EQ(WinQueryWindow(toolbar, QW_PARENT), frame);
    EXPECT_EQ(Flags(), TB_LEFT | TB_VERTICAL);
    EXPECT_NE(WinQueryWindowULong(toolbar, QWL_STYLE) & FS_BORDER, 0u);
    EXPECT_EQ(WinQueryWindowULong(toolbar, QWL_STYLE) & FS_DLGBORDER, 0u);
    // Docking leaves the focus with the frame and not with the toolbar that was just dragged.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), frame);
    EXPECT_EQ(PlaceOf(toolbar), (Place{0, 0, 34, 400 - menuHeight}));
    const SWP p = Pos(pages);
    EXPECT_EQ(p.x, 34);
    EXPECT_EQ(p.cx, 600 - 34);
    // A column: the grip the top 8 pixels, the items from there down.
    const SWP g = Pos(grip);
    // The column's top border is 1 pixel, so the grip ends 1 below the top of the space under the
    // menu bar.
    EXPECT_EQ(g.y + g.cy, 400 - menuHeight - 1);
    EXPECT_EQ(g.cy, 8);
    EXPECT_EQ(g.cx, 32);
    const SWP first = Pos(Button(IDM_OPEN));
    EXPECT_EQ(first.y + first.cy, g.y);
    EXPECT_EQ(first.x, 1);
    const SWP separator = Pos(Data().items[3]);
    // A separator turns with the toolbar: 7 by 32 in a row, 32 by 7 in a column.
    EXPECT_EQ(separator.cx, 32);
    EXPECT_EQ(separator.cy, 7);
    Compose({frame}, "layout-toolbar-docked-left.png");

    // Hints of a column show to the right of the button.
    pmtest::MoveMouse(Button(IDM_SAVE), 16, 16);
    pmtest::RunFor(800);
    ASSERT_NE(Data().bubble, NULLHANDLE);
    EXPECT_EQ(Pos(Data().bubble).x, Origin(Button(IDM_SAVE)).x + 32);
}

TEST_F(ToolbarTest, DockingAtEachEdgeFromFloatingInTheEdgeOrder) {
    const ToolbarDef floating{0, 1003, ToolbarLayout.items};
    // The frame's rectangle on the desktop without its menu bar; the cases below are laid out from
    // its edges.
    const RECTL area{40, 60, 640, 460 - menuHeight};
    // A floating row is 362 by 38. The top case puts its upper edge 6 above the area's, the right
    // case its right edge at 642 against 640. An offset of 6 pixels docks and 7 floats. In a
    // corner two edges are in reach, and top or bottom wins over left or right.
    const struct {
        const char* name;
        LONG x, y; // where the rectangle's lower-left corner lands
        ULONG flags;
    } cases[] = {
        {"left, 6 pixels off", area.xLeft - 6, 200, TB_LEFT | TB_VERTICAL},
        {"top, under the menu bar", 200, area.yTop - 38 + 6, TB_TOP},
        {"right", area.xRight - (kRowLength + 6) + 2, 200, TB_RIGHT | TB_VERTICAL},
        {"bottom", 150, area.yBottom - 1, TB_BOTTOM},
        {"top left corner: top wins", area.xLeft, area.yTop - 38, TB_TOP},
        {"bottom right corner: bottom wins", area.xRight - (kRowLength + 6), area.yBottom,
         TB_BOTTOM},
        {"7 pixels off the left edge floats", area.xLeft + 7, 200, 0},
    };
    // Each case starts with a new floating toolbar, so that no case depends on where the one
    // before docked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toolbar = CreateToolbar(frame, &floating);
        ASSERT_NE(toolbar, NULLHANDLE);
        grip = WinWindowFromID(toolbar, FID_CLIENT);
        ASSERT_EQ(Flags(), 0u);
        EXPECT_EQ(WinQueryWindow(toolbar, QW_PARENT), HWND_DESKTOP);
        EXPECT_EQ(Pos(toolbar).x, 40 + 4); // the frame's position and 4
        DragTo(c.x, c.y);
        EXPECT_EQ(Flags(), c.flags);
        if (c.flags == 0) {
            EXPECT_EQ(Pos(toolbar).x, c.x);
            EXPECT_EQ(Pos(toolbar).y, c.y);
            EXPECT_EQ(WinQueryWindow(toolbar, QW_PARENT), HWND_DESKTOP);
        } else {
            EXPECT_EQ(WinQueryWindow(toolbar, QW_PARENT), frame);
        }
        WinDestroyWindow(toolbar);
        // Destroying the toolbar must also take it off the cell's list; otherwise the next case
        // would start with a stale entry.
        EXPECT_EQ(QueryCellData(frame)->toolbars, nullptr);
    }
}

TEST_F(ToolbarTest, ADoubleClickTurnsOnlyAFloatingToolbar) {
    AppToolbar();
    // The grip's press starts tracking here too, so a release at the same spot is prepared first.
    // Returns the pointer's position from before the turn, from which the new place is calculated.
    const auto doubleClickGrip = [this] {
        const POINTL at{Origin(grip).x + 4, Origin(grip).y + 4};
        pmtest::AnswerTrack([at] { pmtest::ReleaseButton(HWND_DESKTOP, at.x, at.y); });
        pmtest::DoubleClick(grip, 4, 4);
        return at;
    };
    const SWP attached = Pos(toolbar);
    doubleClickGrip();
    EXPECT_EQ(Flags(), TB_TOP);
    EXPECT_EQ(Pos(toolbar).cx, attached.cx);
    EXPECT_EQ(Pos(toolbar).y, attached.y);

    // 150 to the right and 150 down takes the row out of reach of the frame's edges, so it floats.
    DragGrip(150, -150);
    ASSERT_EQ(Flags(), 0u);
    POINTL at = doubleClickGrip();
    EXPECT_EQ(Flags(), TB_VERTICAL);
    constexpr LONG kColumn = kRowLength + 6;
    // After the turn the pointer is over the grip again: in the middle of the width of 38, and 4
    // below the top, as y + 362 = at.y + 4.
    EXPECT_EQ(PlaceOf(toolbar), (Place{at.x - 19, at.y - kColumn + 4, 38, kColumn}));
    EXPECT_TRUE(WinIsWindowVisible(toolbar));
    // A floating toolbar has a border of 3, an attached one of 1.
    EXPECT_EQ(Pos(Button(IDM_OPEN)).x, 3);
    Compose({frame, toolbar}, "layout-toolbar-floating-column.png");

    at = doubleClickGrip();
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(PlaceOf(toolbar), (Place{at.x - 4, at.y - 19, kRowLength + 6, 38}));
}

TEST_F(ToolbarTest, AFloatingToolbarLandsWhereDroppedWithItsGripAlwaysOnTheScreen) {
    AppToolbar();
    DragGrip(150, -150);
    ASSERT_EQ(Flags(), 0u);
    const POINTL at{Origin(grip).x + 4, Origin(grip).y + 4};
    pmtest::AnswerTrack([at] { pmtest::ReleaseButton(HWND_DESKTOP, at.x, at.y); });
    pmtest::DoubleClick(grip, 4, 4);
    ASSERT_EQ(Flags(), TB_VERTICAL);
    // Dropped slowly towards the middle: exactly as far as the pointer went, never hidden on
    // the way (a window mapped again may come back where the window manager puts it).
    const SWP column = Pos(toolbar);
    // Counts the steps at which the toolbar was not visible. The answer runs during the tracking,
    // so it sees the states in between that a check after the drop would miss.
    int hidden = 0;
    const HWND tb = toolbar;
    const POINTL from{Origin(grip).x + 4, Origin(grip).y + 4};
    pmtest::AnswerTrack([&hidden, tb, from] {
        for (int step = 1; step <= 10; ++step) {
            // Ten steps of 7 and 5 add up to the 70 and 50 of the release.
            pmtest::MoveMouse(HWND_DESKTOP, from.x + 7 * step, from.y + 5 * step);
            hidden += WinIsWindowVisible(tb) ? 0 : 1;
        }
        pmtest::ReleaseButton(HWND_DESKTOP, from.x + 70, from.y + 50);
    });
    pmtest::PressButton(grip, 4, 4);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(Flags(), TB_VERTICAL);
    EXPECT_EQ(PlaceOf(toolbar), (Place{column.x + 70, column.y + 50, column.cx, column.cy}));

    // Dropped past any edge of the screen, the grip stays on it; the rest may go off.
    const struct {
        const char* name;
        LONG x, y; // where the rectangle's lower-left corner was dropped
    } drops[] = {{"past the top", 300, screen.cy - 10},
                 {"past the left", -200, 300},
                 {"past the right", screen.cx + 50, 300},
                 {"past the bottom", 300, -column.cy - 40}};
    for (const auto& d : drops) {
        SCOPED_TRACE(d.name);
        DragTo(d.x, d.y);
        ASSERT_EQ(WinQueryWindow(toolbar, QW_PARENT), HWND_DESKTOP);
        // The whole rectangle of the grip has to lie on the screen, not just its corner, so that
        // it can be grasped again.
        const POINTL g = Origin(grip);
        const SWP gs = Pos(grip);
        EXPECT_GE(g.x, 0);
        EXPECT_GE(g.y, 0);
        EXPECT_LE(g.x + gs.cx, screen.cx);
        EXPECT_LE(g.y + gs.cy, screen.cy);
    }
}

TEST_F(ToolbarTest, ReleasingTheGripWhereItWasPressedOrCancellingChangesNothing) {
    AppToolbar();
    const Place before = PlaceOf(toolbar);
    // A drag by nothing must not count as a move. It also sets lastPointer, from which the second
    // attempt goes on.
    DragGrip(0, 0);
    const POINTL at = lastPointer;
    pmtest::AnswerTrack([at] {
        pmtest::MoveMouse(HWND_DESKTOP, at.x + 200, at.y - 200);
        pmtest::PressKey(HWND_DESKTOP, VK_ESC);
    });
    pmtest::PressButton(grip, 4, 4);
    // Escape has ended the tracking while the button was still down. This release comes far from
    // the grip and must not be taken for a drop.
    pmtest::ReleaseButton(HWND_DESKTOP, at.x + 200, at.y - 200);
    EXPECT_EQ(Flags(), TB_TOP);
    EXPECT_EQ(WinQueryWindow(toolbar, QW_PARENT), frame);
    EXPECT_EQ(PlaceOf(toolbar), before);
    EXPECT_TRUE(WinIsWindowVisible(toolbar));
}

// Two toolbars on one cell carry the same ids. The list gives the button made last, while
// WinWindowFromID tells them apart by their toolbar.
TEST_F(ToolbarTest, TheButtonListFindsTheLastButtonOfAnId) {
    AppToolbar();
    const NuTBClass* lock = ToolbarButtonList()->FindById(IDM_PASSWORD_DISPLAY);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->Window(), Button(IDM_PASSWORD_DISPLAY));
    EXPECT_EQ(lock->Id(), 266u);
    EXPECT_EQ(ToolbarButtonList()->FindById(9999), nullptr);
    const HWND first = toolbar;
    const ToolbarDef again{TB_BOTTOM, 1002, ToolbarLayout.items};
    const HWND second = CreateToolbar(frame, &again);
    ASSERT_NE(second, NULLHANDLE);
    EXPECT_EQ(ToolbarButtonList()->FindById(IDM_PASSWORD_DISPLAY)->Window(),
              WinWindowFromID(second, IDM_PASSWORD_DISPLAY));
    EXPECT_NE(WinWindowFromID(first, IDM_PASSWORD_DISPLAY),
              WinWindowFromID(second, IDM_PASSWORD_DISPLAY));

    // The password button takes another picture, as the shell gives it.
    const HWND button = ToolbarButtonList()->FindById(IDM_PASSWORD_DISPLAY)->Window();
    const HPS hps = WinGetPS(button);
    // NULLHANDLE loads from the program's own resources, and the two zeros keep the bitmap's own
    // size.
    const HBITMAP closed = GpiLoadBitmap(hps, NULLHANDLE, IDB_PASSWORDS_HIDDEN, 0, 0);
    WinReleasePS(hps);
    WinSendMsg(button, SM_SETHANDLE, MPFROMLONG(closed), MPVOID);
    // The button gives back the very handle it was sent, so the change shows through the list as
    // well.
    EXPECT_EQ(ToolbarButtonList()->FindById(IDM_PASSWORD_DISPLAY)->QueryBitmap(), closed);
}

// Refused are no window, a pane inside the cell, a standard window with the cell's client class
// that CreateCell didn't make, and a missing description. The last checks confirm that a refusal
// leaves neither a button in the list nor a toolbar window behind.
TEST_F(ToolbarTest, OnlyACellFrameTakesAToolbar) {
    constexpr ToolbarItem items[] = {{4242, nullptr}, {0, nullptr}};
    const ToolbarDef def{TB_TOP, 1009, items};
    EXPECT_EQ(CreateToolbar(NULLHANDLE, &def), NULLHANDLE);
    EXPECT_EQ(CreateToolbar(pages, &def), NULLHANDLE);
    ULONG flags = 0;
    HWND client = NULLHANDLE;
    const HWND stranger = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Zir.Cell.Client", "", 0,
                                             NULLHANDLE, 5, &client);
    ASSERT_NE(stranger, NULLHANDLE);
    EXPECT_EQ(CreateToolbar(stranger, &def), NULLHANDLE);
    EXPECT_EQ(CreateToolbar(frame, nullptr), NULLHANDLE);
    EXPECT_EQ(ToolbarButtonList()->FindById(4242), nullptr);
    EXPECT_EQ(WinWindowFromID(pages, 1009), NULLHANDLE);
    EXPECT_EQ(WinWindowFromID(stranger, 1009), NULLHANDLE);
}

// A floating toolbar is a child of the desktop, so it doesn't go as a child of the frame; its
// bubble is on the desktop as well.
TEST_F(ToolbarTest, AFloatingToolbarGoesWithItsCell) {
    const ToolbarDef floating{0, 1003, ToolbarLayout.items};
    toolbar = CreateToolbar(frame, &floating);
    ASSERT_NE(toolbar, NULLHANDLE);
    EXPECT_EQ(WinQueryWindow(toolbar, QW_PARENT), HWND_DESKTOP);
    EXPECT_TRUE(WinIsWindowVisible(toolbar));
    pmtest::MoveMouse(Button(IDM_OPEN), 16, 16);
    pmtest::RunFor(800);
    // Kept in a variable because Data reads from the toolbar, which is gone after the frame is
    // destroyed.
    const HWND bubble = Data().bubble;
    ASSERT_NE(bubble, NULLHANDLE);
    WinDestroyWindow(frame);
    EXPECT_FALSE(WinIsWindow(hab, toolbar));
    EXPECT_FALSE(WinIsWindow(hab, bubble));
}

} // namespace
