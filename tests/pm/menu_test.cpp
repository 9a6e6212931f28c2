// Menu bars, popup menus and accelerator tables, driven as a user drives them.

#include "fixture.h"
#include "pm/detail/core.h"
#include "pm/detail/menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <string>
#include <vector>

namespace {

// A menu bar shaped like the application's: nested submenus, separators, gaps, a checked item.
constexpr MenuItemTemplate kRecent[] = {{250, "~0.None"}};
// Templates are defined innermost first: a parent item stores the address of its child template,
// so the child must already exist as a constant with static storage.
constexpr MenuTemplate kRecentMenu{kRecent};
// Separators share id 0 but still take a position, so the six entries run from 0 to 5 and 264 sits
// at position 5, which the nested query test relies on.
constexpr MenuItemTemplate kFile[] = {
    {201, "~New window"},        {204, "~Open file"},
    {0, nullptr, MIS_SEPARATOR}, {249, "~Recent files", MIS_TEXT, 0, &kRecentMenu},
    {0, nullptr, MIS_SEPARATOR}, {264, "E~xit...(ctrl-w)"},
};
constexpr MenuTemplate kFileMenu{kFile};
constexpr MenuItemTemplate kCopyTo[] = {{3000, "blank"}};
constexpr MenuTemplate kCopyToMenu{kCopyTo};
constexpr MenuItemTemplate kClipboard[] = {{437, "P~assword Alt-a"}, {441, "U~RL Alt-r"}};
constexpr MenuTemplate kClipboardMenu{kClipboard};
// 292 starts out disabled, so an attempt to choose it must fail. 293 and 436 each open a further
// menu, which puts 3000, 437 and 441 two levels below the bar.
constexpr MenuItemTemplate kRecord[] = {
    {291, "~New"},
    {292, "~Delete", MIS_TEXT, MIA_DISABLED},
    {293, "~Copy to", MIS_TEXT, 0, &kCopyToMenu},
    {436, " C~opy to clipboard", MIS_TEXT, 0, &kClipboardMenu},
};
constexpr MenuTemplate kRecordMenu{kRecord};
constexpr MenuItemTemplate kUse[] = {{224, "~Yes"}, {225, "~No", MIS_TEXT, MIA_CHECKED}};
constexpr MenuTemplate kUseMenu{kUse};
constexpr MenuItemTemplate kOption[] = {
    {221, "Se~ttings"}, {223, "Use page description in menus", MIS_TEXT, 0, &kUseMenu}};
constexpr MenuTemplate kOptionMenu{kOption};
constexpr MenuItemTemplate kPage[] = {{281, "~New"}};
constexpr MenuTemplate kPageMenu{kPage};
// The entry with id 4 has empty text and no submenu, yet it counts as an item, so the bar holds
// five. The R of "~Record" is also the letter of the Alt+r accelerator for 441, and one test
// depends on that clash.
constexpr MenuItemTemplate kBar[] = {
    {200, "~File", MIS_TEXT, 0, &kFileMenu},
    {290, "~Record", MIS_TEXT, 0, &kRecordMenu},
    {4, ""},
    {220, "~Option", MIS_TEXT, 0, &kOptionMenu},
    {280, "~Page", MIS_TEXT, 0, &kPageMenu},
};
constexpr MenuTemplate kBarMenu{kBar, MS_ACTIONBAR};

// A context menu with a nested submenu.
constexpr MenuItemTemplate kSort[] = {{470, "~ICON"}, {471, "~Description"}};
constexpr MenuTemplate kSortMenu{kSort};
constexpr MenuItemTemplate kContext[] = {
    {401, "~New Record"},
    {404, "~Sort", MIS_TEXT, 0, &kSortMenu},
    {0, nullptr, MIS_SEPARATOR},
    {261, "Pa~ge Configure"},
};
constexpr MenuTemplate kContextMenu{kContext};

// 264, 437 and 441 are also menu items, while 500 appears in no menu, so a key can raise a command
// that no item offers. The modifiers are part of the match: F5 counts with Shift and is ignored
// without it.
constexpr ACCEL kKeys[] = {
    {AF_CHAR | AF_CONTROL, 'w', 264},
    {AF_CHAR | AF_ALT, 'a', 437},
    {AF_CHAR | AF_ALT, 'r', 441},
    {AF_VIRTUALKEY | AF_SHIFT, VK_F5, 500},
};
constexpr AccelTable kAccel{kKeys};

// The menu bar and the accelerator table are registered under this one number, because
// WinCreateStdWindow takes a single resource id for both FCF_MENU and FCF_ACCELTABLE.
constexpr ULONG kResource = 7100;
constexpr ULONG kPopupResource = 7400;

// One command message as a window procedure received it. The receiving window is kept because
// several windows share RecordingProc, and the source tells a menu choice from an accelerator key.
struct Command {
    HWND hwnd;
    ULONG msg;
    USHORT id;
    USHORT source;
};
// Global because a window procedure is a plain function with no way to reach the fixture object.
// It outlives a test, so SetUp has to empty it.
std::vector<Command> g_commands;

// Logs the three command-type messages and ends their handling by returning null, so WM_SYSCOMMAND
// and WM_HELP get no default action here. The low half of mp1 is the command id and the low half
// of mp2 its CMDSRC_ source. Other messages go on to the default procedure.
MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND || msg == WM_SYSCOMMAND || msg == WM_HELP) {
        g_commands.push_back({hwnd, msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)});
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class MenuTest : public PmTest {
protected:
    // Builds a visible, active frame with a menu bar and an accelerator table. The resources and
    // the window class have to be registered before WinCreateStdWindow, which looks them up by
    // kResource and by class name.
    void SetUp() override {
        PmTest::SetUp();
        g_commands.clear();
        RegisterMenuResource(kResource, &kBarMenu);
        RegisterMenuResource(kPopupResource, &kContextMenu);
        RegisterAccelTableResource(kResource, &kAccel);
        WinRegisterClass(hab, "Test.MenuClient", RecordingProc, CS_SIZEREDRAW, 4);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MENU | FCF_ACCELTABLE;
        // The frame is created without WS_VISIBLE and shown by the positioning call that follows.
        // The client's handle comes back through the last argument.
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Test.MenuClient", "Menus", 0,
                                   NULLHANDLE, kResource, &client);
        ASSERT_NE(frame, NULLHANDLE);
        // The first test computes its expected bar and client sizes from this 480 by 300.
        WinSetWindowPos(frame, NULLHANDLE, 100, 100, 480, 300,
                        SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        // The tests that press keys and move the focus need the frame to be active before they
        // start.
        pmtest::WaitForActive(frame);
        bar = WinWindowFromID(frame, FID_MENU);
        ASSERT_NE(bar, NULLHANDLE);
    }

    // Returns the window of the submenu that item id opens. With deep set, the search goes down
    // through nested menus; without it, only the menu's own items count, so Submenu(bar, 249)
    // finds the recent-files menu while Submenu(bar, 249, false) does not. NULLHANDLE stands for
    // both "no such item" and "an item without a submenu".
    HWND Submenu(HWND menu, USHORT id, bool deep = true) {
        MENUITEM mi{};
        if (!WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, deep ? TRUE : FALSE), MPFROMP(&mi))) {
            return NULLHANDLE;
        }
        return mi.hwndSubMenu;
    }

    // The second half of mp1 carries the buffer size. The buffer starts zeroed, so a query that
    // writes nothing gives an empty string.
    std::string ItemText(HWND menu, USHORT id) {
        char buffer[128] = {};
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof buffer), MPFROMP(buffer));
        return buffer;
    }

    // MenuPathToId collects the steps from the given menu down to the item, and the last step
    // holds the item's own QAction. This lets a test compare the Qt side with what the messages
    // report; the result is null if the id is not found.
    QAction* Action(HWND menu, USHORT id) {
        std::vector<pm::detail::MenuStep> path;
        return pm::detail::MenuPathToId(menu, id, &path) ? path.back().action : nullptr;
    }

    // Keeps the order of arrival, so comparing the result with a list checks the sequence as well
    // as the ids. Commands that went to another window or came as another message are left out.
    std::vector<USHORT> CommandsTo(HWND hwnd, ULONG msg = WM_COMMAND) {
        std::vector<USHORT> ids;
        for (const Command& c : g_commands) {
            if (c.hwnd == hwnd && c.msg == msg) {
                ids.push_back(c.id);
            }
        }
        return ids;
    }

    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND bar = NULLHANDLE;
};

TEST_F(MenuTest, TheMenuBarSitsAtTheTopOfTheFrameAndShowsTheTemplate) {
    SWP menu{};
    SWP area{};
    WinQueryWindowPos(bar, &menu);
    WinQueryWindowPos(client, &area);
    // Window coordinates count upwards from the bottom left, so the bar's y plus its height is its
    // top edge, here the frame's full 300. The client gets all the height the bar leaves: the
    // title bar and sizing border take nothing from these numbers.
    EXPECT_EQ(menu.y + menu.cy, 300);
    EXPECT_EQ(menu.cx, 480);
    EXPECT_EQ(area.cy, 300 - menu.cy);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, MM_QUERYITEMCOUNT, MPVOID, MPVOID)), 5u);

    auto* qbar = dynamic_cast<QMenuBar*>(pm::detail::FindWindow(bar)->widget);
    ASSERT_NE(qbar, nullptr);
    const QList<QAction*> actions = qbar->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&File")); // "~" is the underlined mnemonic
    // The item without text is a blank gap that does nothing.
    EXPECT_TRUE(actions[2]->text().trimmed().isEmpty());
    // Although it is disabled and shows no text, the gap must still take up room between its
    // neighbours.
    EXPECT_GT(qbar->actionGeometry(actions[2]).width(), 8);
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_FALSE(pmtest::ChooseMenuItem(frame, 4));

    const HWND file = Submenu(bar, 200, false);
    ASSERT_NE(file, NULLHANDLE);
    QMenu* qfile = pm::detail::PopupWidget(file);
    ASSERT_NE(qfile, nullptr);
    // Qt holds separators as actions too, so the count is six and the indexes match the template
    // positions.
    ASSERT_EQ(qfile->actions().size(), 6);
    EXPECT_TRUE(qfile->actions()[2]->isSeparator());
    EXPECT_EQ(qfile->actions()[5]->text(), QStringLiteral("E&xit...(ctrl-w)"));
    // 225 carries MIA_CHECKED in its template and 224 does not.
    EXPECT_TRUE(Action(bar, 225)->isChecked());
    EXPECT_FALSE(Action(bar, 224)->isChecked());
}

TEST_F(MenuTest, QueryItemFindsSubmenusNestedAtAnyDepthOnlyWhenAskedTo) {
    // None of these four items is on the bar itself: 249 is in "~File", 293 and 436 are in
    // "~Record", and 223 is in "~Option". The deep search must find them and the shallow one must
    // not.
    for (const USHORT id : std::initializer_list<USHORT>{249, 293, 436, 223}) {
        const HWND sub = Submenu(bar, id);
        EXPECT_TRUE(pm::detail::IsMenuWindow(sub)) << id;
        EXPECT_EQ(Submenu(bar, id, false), NULLHANDLE) << id;
    }
    MENUITEM mi{};
    ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(264, TRUE), MPFROMP(&mi)));
    EXPECT_EQ(mi.id, 264);
    EXPECT_EQ(mi.iPosition, 5); // within the menu that holds it
    EXPECT_EQ(mi.hwndSubMenu, NULLHANDLE);
    EXPECT_EQ(mi.afStyle & MIS_TEXT, MIS_TEXT);
    // The nested search also reaches into a submenu's submenus.
    const HWND option = Submenu(bar, 220, false);
    // 223 is a direct item of the option menu, so a shallow query there must give the same window
    // as a deep query from the bar.
    EXPECT_EQ(Submenu(option, 223, false), Submenu(bar, 223));
    EXPECT_FALSE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(9999, TRUE), MPFROMP(&mi)));
}

TEST_F(MenuTest, ChoosingAnItemSendsItsIdToTheFramesClient) {
    EXPECT_TRUE(pmtest::ChooseMenuItem(frame, 204));
    EXPECT_TRUE(pmtest::ChooseMenuItem(frame, 437)); // two levels down
    EXPECT_TRUE(
        pmtest::ChooseMenuPath(frame, {"~Option", "Use page description in menus", "~Yes"}));
    // 224 comes from the path given by texts, the other two from ids. The commands arrive in the
    // order the items were chosen.
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{204, 437, 224}));
    for (const Command& c : g_commands) {
        EXPECT_EQ(c.source, CMDSRC_MENU);
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menus close after choosing";
    // A disabled item cannot be chosen.
    g_commands.clear();
    EXPECT_FALSE(pmtest::ChooseMenuItem(frame, 292));
    EXPECT_FALSE(pmtest::ChooseMenuItem(frame, 8888));
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(MenuTest, PageListsAreAppendedRenamedAndDeleted) {
    // This menu starts with the single item 3000 at position 0, so the two items appended below
    // report positions 1 and 2.
    const HWND copyTo = Submenu(bar, 293);
    MENUITEM mi{MIT_END, MIS_TEXT, 0, 3001, NULLHANDLE, 0};
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(copyTo, MM_INSERTITEM, MPFROMP(&mi), MPFROMP("Work"))), 1);
    // The same structure is used again for the second item; only the id has to change, since
    // MIT_END appends wherever the end now is.
    mi.id = 3002;
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(copyTo, MM_INSERTITEM, MPFROMP(&mi), MPFROMP("Home"))), 2);
    EXPECT_EQ(ItemText(copyTo, 3002), "Home");
    EXPECT_TRUE(pmtest::ChooseMenuPath(frame, {"~Record", "~Copy to", "Home"}));
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{3002}));

    // Renaming from the bar reaches into its submenus.
    EXPECT_TRUE(WinSendMsg(bar, MM_SETITEMTEXT, MPFROMSHORT(3001), MPFROMP("Office")));
    EXPECT_EQ(ItemText(copyTo, 3001), "Office");
    EXPECT_EQ(Action(bar, 3001)->text(), QStringLiteral("Office"));

    // Deleting the placeholder, then an id that is not there.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(copyTo, MM_DELETEITEM, MPFROM2SHORT(3000, TRUE), MPVOID)), 2);
    // The reply is the number of items left. Three items less one leaves 2, and repeating the call
    // with the id already gone leaves that 2 unchanged.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(copyTo, MM_DELETEITEM, MPFROM2SHORT(3000, TRUE), MPVOID)), 2);
    // The remaining items move up, so 3001 now holds position 0.
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(copyTo, MM_ITEMIDFROMPOSITION, MPFROMSHORT(0), MPVOID)),
              3001);
    EXPECT_EQ(pm::detail::PopupWidget(copyTo)->actions().size(), 2);
}

TEST_F(MenuTest, CheckMarksFollowTheApplicationNotTheClick) {
    const HWND use = Submenu(bar, 223);
    // In mp2 the first half is the mask of attributes to change and the second half their new
    // values. (MIA_CHECKED, MIA_CHECKED) sets the mark, and (MIA_CHECKED, 0) in the next call
    // clears it.
    WinSendMsg(use, MM_SETITEMATTR, MPFROM2SHORT(224, TRUE),
               MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    WinSendMsg(use, MM_SETITEMATTR, MPFROM2SHORT(225, TRUE), MPFROM2SHORT(MIA_CHECKED, 0));
    EXPECT_TRUE(Action(bar, 224)->isChecked());
    EXPECT_FALSE(Action(bar, 225)->isChecked());
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(use, MM_QUERYITEMATTR, MPFROM2SHORT(224, TRUE),
                                      MPFROMSHORT(MIA_CHECKED))),
              MIA_CHECKED);
    // Choosing a checked item leaves its mark alone: the application decides.
    EXPECT_TRUE(pmtest::ChooseMenuItem(frame, 224));
    EXPECT_TRUE(Action(bar, 224)->isChecked());
    // Qt flips a checkable action when it is triggered, so 225 would gain a mark here unless the
    // menu code kept the attribute as the program set it.
    EXPECT_TRUE(pmtest::ChooseMenuItem(frame, 225));
    EXPECT_FALSE(Action(bar, 225)->isChecked());
    // Disabling from the program shows at once.
    WinSendMsg(bar, MM_SETITEMATTR, MPFROM2SHORT(204, TRUE),
               MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    EXPECT_FALSE(pmtest::ChooseMenuItem(frame, 204));
    // The refused choice of 204 leaves no entry.
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{224, 225}));
}

TEST_F(MenuTest, DeletingASubmenuItemDestroysTheSubmenu) {
    const HWND recent = Submenu(bar, 249);
    ASSERT_TRUE(WinIsWindow(hab, recent));
    // The message goes to the bar, but 249 belongs to "~File": the deep flag lets the delete reach
    // it there.
    WinSendMsg(bar, MM_DELETEITEM, MPFROM2SHORT(249, TRUE), MPVOID);
    EXPECT_FALSE(WinIsWindow(hab, recent));
    EXPECT_EQ(Submenu(bar, 249), NULLHANDLE);
    // A removed one stays for the program to use again.
    const HWND copyTo = Submenu(bar, 293);
    // Unlike MM_DELETEITEM, this takes the item out and leaves its submenu window alive, so the
    // handle can be inserted again.
    WinSendMsg(bar, MM_REMOVEITEM, MPFROM2SHORT(293, TRUE), MPVOID);
    EXPECT_TRUE(WinIsWindow(hab, copyTo));
    const HWND record = Submenu(bar, 290, false);
    // MIS_SUBMENU together with the handle hangs the existing window under a new item. MIT_END
    // puts it last in "~Record", after 436.
    MENUITEM mi{MIT_END, MIS_TEXT | MIS_SUBMENU, 0, 293, copyTo, 0};
    WinSendMsg(record, MM_INSERTITEM, MPFROMP(&mi), MPFROMP("~Copy to"));
    EXPECT_TRUE(pmtest::ChooseMenuPath(frame, {"~Record", "~Copy to", "blank"}));
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{3000}));
    // Once reattached, the submenu belongs to the frame's menu tree again and must be destroyed
    // along with the frame.
    WinDestroyWindow(frame);
    EXPECT_FALSE(WinIsWindow(hab, copyTo));
}

TEST_F(MenuTest, APopupMenuSendsTheChosenIdToTheOwnerItWasGiven) {
    // This window lies inside the client and has its own recording procedure, so a command sent to
    // it can be told from one sent to the client.
    const HWND page = MakeWindow(RecordingProc, client, 10, 10, 200, 150);
    const HWND popup = WinLoadMenu(frame, NULLHANDLE, kPopupResource);
    ASSERT_NE(popup, NULLHANDLE);
    EXPECT_EQ(WinQueryWindow(popup, QW_OWNER), frame);
    EXPECT_EQ(WinQueryWindowUShort(popup, QWS_ID), kPopupResource);

    pmtest::PopupMenuSeen seen;
    // The answer has to be arranged before WinPopupMenu, which runs the open menu and returns
    // after it has closed. 471 lies in the popup's "~Sort" submenu.
    pmtest::AnswerPopupMenu(471, &seen);
    const ULONG flags =
        PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_KEYBOARD;
    EXPECT_TRUE(WinPopupMenu(page, page, popup, 30, 40, 0, flags));
    // Lets any command still waiting in the queue arrive before the lists are compared.
    pmtest::RunUntilIdle();
    // The popup was loaded with the frame as its owner, but the command goes to the owner named in
    // the WinPopupMenu call.
    EXPECT_EQ(CommandsTo(page), (std::vector<USHORT>{471}));
    EXPECT_TRUE(CommandsTo(client).empty());
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.menu, popup);
    EXPECT_EQ(seen.owner, page);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Dismissed, it sends nothing; it can be shown again.
    pmtest::DismissPopupMenu();
    EXPECT_TRUE(WinPopupMenu(page, page, popup, 30, 40, 0, flags));
    pmtest::AnswerPopupMenu(401);
    EXPECT_TRUE(WinPopupMenu(page, page, popup, 30, 40, 0, flags));
    pmtest::RunUntilIdle();
    // The dismissed showing in between added nothing, though WinPopupMenu returned true for it as
    // well.
    EXPECT_EQ(CommandsTo(page), (std::vector<USHORT>{471, 401}));
}

TEST_F(MenuTest, APopupMenuOpensWhereItWasAskedTo) {
    const HWND page = MakeWindow(RecordingProc, client, 10, 10, 200, 150);
    const HWND popup = WinLoadMenu(frame, NULLHANDLE, kPopupResource);
    QMenu* menu = pm::detail::PopupWidget(popup);
    QPoint shownAt;
    // Acts as the timer's context object: if the test ends early, its destruction cancels the
    // callback, which refers to local variables.
    QObject guard;
    pmtest::AnswerPopupMenu(401);
    // The menu's top left corner is at the point, in desktop terms.
    QTimer::singleShot(0, &guard, [&] { shownAt = menu->geometry().topLeft(); });
    WinPopupMenu(page, page, popup, 30, 40, 0, PU_KEYBOARD);
    POINTL pt{30, 40};
    // Changes the point from the page's coordinates to the desktop's; y still counts upwards
    // afterwards.
    WinMapWindowPoints(page, HWND_DESKTOP, &pt, 1);
    const QRect screen = pm::detail::ScreenRect();
    EXPECT_EQ(shownAt.x(), screen.x() + pt.x);
    // Qt counts y downwards from the top, so the value is flipped. On a screen 600 high that
    // starts at y 0, a point with pt.y 100 must show at 0 + 600 - 1 - 100 = 499.
    EXPECT_EQ(shownAt.y(), screen.y() + screen.height() - 1 - pt.y);
}

TEST_F(MenuTest, AcceleratorKeysBecomeCommandsOfTheFrame) {
    // The keys go to a text field inside the client, so a key that is not turned into a command
    // would show up as typed text.
    const HWND entry = WinCreateWindow(client, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 10, 10,
                                       150, 24, client, HWND_TOP, 5, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, entry);
    pmtest::PressChar(entry, 'w', KC_CTRL);
    pmtest::PressChar(entry, 'a', KC_ALT);
    pmtest::PressChar(entry, 'W', KC_CTRL | KC_SHIFT); // letters count in either case
    pmtest::PressKey(entry, VK_F5, KC_SHIFT);
    pmtest::PressKey(entry, VK_F5); // not without Shift
    pmtest::PressChar(entry, 'w');  // nor without Ctrl: it is typed
    pmtest::RunUntilIdle();
    // The second 264 comes from the capital W pressed with Ctrl and Shift. The commands reach the
    // client even though the entry field has the focus.
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{264, 437, 264, 500}));
    for (const Command& c : g_commands) {
        EXPECT_EQ(c.source, CMDSRC_ACCELERATOR);
    }
    char text[16];
    WinQueryWindowText(entry, sizeof text, text);
    // A single "w" shows that the keys taken as accelerators never reached the field as
    // characters.
    EXPECT_STREQ(text, "w");
}

TEST_F(MenuTest, AcceleratorsWorkWhileAContainerHasTheFocus) {
    // The container's views are parts of its window: their keys reach the frame's table.
    const HWND cnr = WinCreateWindow(client, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL, 0, 0,
                                     300, 200, client, HWND_TOP, 1009, nullptr, nullptr);
    WinSetFocus(HWND_DESKTOP, cnr);
    // The focus must be reported as the container's own window, whichever of its inner views
    // handles the keys.
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), cnr);
    pmtest::PressChar(cnr, 'w', KC_CTRL);
    pmtest::PressChar(cnr, 'r', KC_ALT);
    pmtest::RunUntilIdle();
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{264, 441}));
}

TEST_F(MenuTest, AnAcceleratorWinsOverTheMenuBarsMnemonic) {
    WinSetFocus(HWND_DESKTOP, client);
    // Alt+r is also the mnemonic of "~Record": the accelerator takes it.
    pmtest::PressChar(client, 'r', KC_ALT);
    pmtest::RunUntilIdle();
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{441}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Alt+p is no accelerator: the mnemonic opens "~Page".
    pmtest::PressChar(client, 'p', KC_ALT);
    pmtest::RunUntilIdle();
    QWidget* page = QApplication::activePopupWidget();
    ASSERT_NE(page, nullptr);
    // Maps the open Qt popup back to its menu window, to check that it is the "~Page" menu and not
    // just some popup.
    EXPECT_EQ(pm::detail::WindowAtOrAbove(page)->hwnd, Submenu(bar, 280, false));
    WinSendMsg(bar, MM_ENDMENUMODE, MPVOID, MPVOID);
    // Keys typed into an open menu are the menu's.
    WinSendMsg(bar, MM_STARTMENUMODE, MPVOID, MPVOID);
    QWidget* open = QApplication::activePopupWidget();
    ASSERT_NE(open, nullptr);
    pmtest::PressChar(pm::detail::WindowAtOrAbove(open)->hwnd, 'w', KC_CTRL);
    WinSendMsg(bar, MM_ENDMENUMODE, MPVOID, MPVOID);
    pmtest::RunUntilIdle();
    // Ctrl+w went to the open menu, so no 264 was added: the list still holds the one command from
    // the start of the test.
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{441}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenuTest, TheWindowsKeysWorkWhileTheMenuBarHoldsTheFocusAndF10OpensIt) {
    // A menu opened and closed with Escape leaves the bar with the keyboard (highlighted, the
    // focus its own): the window's keys must still work then.
    ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, bar));
    // Confirms that the bar really has the focus; otherwise the key press below would prove
    // nothing about this state.
    ASSERT_EQ(WinQueryFocus(HWND_DESKTOP), bar);
    // Alt+r is the window's key, not the mnemonic of "~Record".
    pmtest::PressChar(bar, 'r', KC_ALT);
    pmtest::RunUntilIdle();
    EXPECT_EQ(CommandsTo(client), (std::vector<USHORT>{441}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    WinSetFocus(HWND_DESKTOP, client);

    // F10 opens the first menu; the context-menu key (which Qt tells apart) does not.
    pmtest::PressKey(client, VK_F10);
    pmtest::RunUntilIdle();
    QWidget* first = QApplication::activePopupWidget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pm::detail::WindowAtOrAbove(first)->hwnd, Submenu(bar, 200, false));
    WinSendMsg(bar, MM_ENDMENUMODE, MPVOID, MPVOID);
    pmtest::RunUntilIdle();
}

TEST_F(MenuTest, TablesBelongToTheirFrameOrTheQueue) {
    // The frame got its own table through FCF_ACCELTABLE, while the queue starts without one.
    EXPECT_NE(WinQueryAccelTable(hab, frame), NULLHANDLE);
    EXPECT_EQ(WinQueryAccelTable(hab, NULLHANDLE), NULLHANDLE);
    // Another frame without a table of its own uses the queue's.
    HWND otherClient = NULLHANDLE;
    ULONG flags = FCF_TITLEBAR;
    // The flags leave out FCF_ACCELTABLE, so this frame has no table. Its client uses the same
    // recording procedure, and the window handle tells the two clients' commands apart.
    const HWND other = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Test.MenuClient",
                                          "Other", 0, NULLHANDLE, 1, &otherClient);
    WinSetWindowPos(other, NULLHANDLE, 0, 0, 100, 100, SWP_SIZE | SWP_SHOW);
    pmtest::PressChar(otherClient, 'w', KC_CTRL);
    pmtest::RunUntilIdle();
    // Ctrl+w is in the first frame's table only, so it does nothing in this one.
    EXPECT_TRUE(g_commands.empty());
    constexpr ACCEL kHelp[] = {{AF_VIRTUALKEY, VK_F1, 99}};
    const AccelTable help{kHelp};
    const HACCEL queue = WinCreateAccelTable(hab, &help);
    // NULLHANDLE in place of a frame sets the table for the whole queue.
    ASSERT_TRUE(WinSetAccelTable(hab, queue, NULLHANDLE));
    pmtest::PressKey(otherClient, VK_F1);
    pmtest::PressKey(client, VK_F1); // this frame has its own table, without F1
    pmtest::RunUntilIdle();
    EXPECT_EQ(CommandsTo(otherClient), (std::vector<USHORT>{99}));
    EXPECT_TRUE(CommandsTo(client).empty());
    // Destroying the table must also detach it from the queue, and a second destroy of the same
    // handle must fail.
    EXPECT_TRUE(WinDestroyAccelTable(queue));
    EXPECT_EQ(WinQueryAccelTable(hab, NULLHANDLE), NULLHANDLE);
    EXPECT_FALSE(WinDestroyAccelTable(queue));
}

TEST_F(MenuTest, ScreenshotOfAFrameWithAMenuBar) {
    // SWP_SIZE is given without SWP_MOVE, so the position arguments have no effect.
    WinSetWindowPos(frame, NULLHANDLE, 100, 100, 520, 260, SWP_SIZE);
    EXPECT_TRUE(pmtest::GrabPng(frame, pmtest::ArtifactPath("menu-bar.png")));
    // And with its "~File" menu open.
    WinSendMsg(bar, MM_STARTMENUMODE, MPVOID, MPVOID);
    pmtest::RunUntilIdle();
    QWidget* open = QApplication::activePopupWidget();
    ASSERT_NE(open, nullptr);
    // An open menu is a popup window of its own, so it is captured separately from the frame.
    EXPECT_TRUE(pmtest::GrabPng(pm::detail::WindowAtOrAbove(open)->hwnd,
                                pmtest::ArtifactPath("menu-file-open.png")));
    WinSendMsg(bar, MM_ENDMENUMODE, MPVOID, MPVOID);
}

} // namespace
