/*
 * Runs the menu helpers against a frame window whose bar is loaded from the IDR_MAIN resource. The
 * fixture builds the frame anew for each test, and the tests change menus through the helpers and
 * read them back as text lines through Items. A chosen item travels as WM_COMMAND to ClientProc,
 * which records its id in g_commands for the test to compare.
 */
#include "controls/menus.h"
#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"
#include "resources/command_ids.h"
#include "resources/resources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(HWND menu) {
    return pmtest::MenuLines(menu);
}

// Lives outside the fixture because ClientProc is a plain callback with no pointer to the running
// test. SetUp empties it, so ids from one test can't show up in the next.
std::vector<USHORT> g_commands;

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        g_commands.push_back(SHORT1FROMMP(mp1));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class MenuBarTest : public pmtest::WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        // The resources must be registered before the frame is created, since FCF_MENU makes
        // WinCreateStdWindow load the menu with the id IDR_MAIN.
        RegisterApplicationResources();
        WinRegisterClass(hab, "MenuBarTest.Client", ClientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MENU;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "MenuBarTest.Client", "t", 0,
                                   NULLHANDLE, IDR_MAIN, &client);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use frame and
        // bar without checking them again.
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 600, 400, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        bar = MenuBar(frame);
        ASSERT_NE(bar, NULLHANDLE);
        g_commands.clear();
    }
    void TearDown() override {
        // Destroying the frame takes its client and menu bar with it, and this is done before the
        // base class tears down.
        WinDestroyWindow(frame);
        WindowSystemTest::TearDown();
    }

    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND bar = NULLHANDLE;
};

TEST_F(MenuBarTest, HoldsEveryItemInItsPlace) {
    // One line per item in menu order: two spaces for each level of nesting, the id, then the
    // text, with "-" alone for a separator. The comparison is exact, so a changed id, a moved
    // tilde or a lost trailing space as in "4 " fails the test.
    const std::vector<std::string> expected = {
        "200 ~File",
        "  201 ~New window",
        "  204 ~Open file",
        "  205 ~Save...",
        "  207 Save ~as",
        "  -",
        "  210 ~Import",
        "  211 ~Export",
        "  -",
        "  249 ~Recent files",
        "    250 ~0.None",
        "  -",
        "  264 E~xit...(ctrl-w)",
        "280 ~Page",
        "  281 ~New",
        "  282 ~Delete",
        "  262 Show ~expired",
        "  -",
        "  261 ~Configure page",
        "  -",
        "  283 ~Sort",
        "    430 ~ICON",
        "    431 ~Description",
        "    432 ~User",
        "    433 ~URL",
        "    434 ~Serial number",
        "    435 ~Last update",
        "  -",
        "  5201 ~Find",
        // Alt+r is the URL's copy: the menu takes another letter.
        "290 Re~cord",
        "  291 ~New",
        "  292 ~Delete",
        "  295 ~Move to",
        "    4000 blank",
        "  293 ~Copy to",
        "    3000 blank",
        "  -",
        "  436  C~opy to clipboard",
        "    437 P~assword Alt-a",
        "    438 ~User Alt-u",
        "    439 ~Serial Alt-s",
        "    440 ~Memo Alt-m",
        "    441 U~RL Alt-r",
        "  -",
        "  260 Configure ~record",
        "  -",
        "  5520 ~Undo Ctrl+Z",
        "  5521 R~edo Ctrl+Shift+Z",
        "4 ",
        "270 ~View",
        "  271 ~Icon",
        "  272 ~Detail",
        "4 ",
        "220 ~Option",
        "  221 Se~ttings",
        "  223 Use page description in menus",
        "    224 ~Yes",
        "    225 ~No",
        "  5205 ~Check passwords",
        "  -",
        "  5100 ~Lock (ctrl-l)",
    };
    EXPECT_EQ(Items(bar), expected);
}

TEST_F(MenuBarTest, PageListsAreRebuiltThroughTheHelpers) {
    // The resource starts each list with one "blank" entry, 4000 and 3000. Both are removed first
    // so that the same ids can be inserted again below.
    EXPECT_TRUE(DeleteMenuItem(IDM_MOVE_TO_FIRST, IDM_MOVE_TO, bar));
    EXPECT_TRUE(DeleteMenuItem(IDM_COPY_TO_FIRST, IDM_COPY_TO, bar));
    // The result is true here too, so it doesn't tell a caller whether an item was really removed.
    EXPECT_TRUE(
        DeleteMenuItem(IDM_COPY_TO_FIRST, IDM_COPY_TO, bar)); // already gone: nothing happens
    EXPECT_TRUE(InsertMenuItem("Blank", IDM_MOVE_TO_FIRST, IDM_MOVE_TO, bar));
    EXPECT_TRUE(InsertMenuItem("Mail", IDM_MOVE_TO_FIRST + 1, IDM_MOVE_TO, bar));
    EXPECT_TRUE(InsertMenuItem("Blank", IDM_COPY_TO_FIRST, IDM_COPY_TO, bar));
    // Only the bar and the id are given, so the helper has to reach an item nested inside a
    // submenu. "Mail" at 4001 becomes "Web", while the unused id 4999 below gives false.
    EXPECT_TRUE(SetMenuItemText(bar, IDM_MOVE_TO_FIRST + 1, "Web"));
    EXPECT_FALSE(InsertMenuItem("x", 5000, 999, bar)); // no such submenu
    EXPECT_FALSE(SetMenuItemText(bar, 4999, "x"));

    const std::vector<std::string> moveTo = Items(FindSubmenu(bar, IDM_MOVE_TO));
    // The lines have no indent because the listing starts at the submenu itself. The extra
    // parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(moveTo, (std::vector<std::string>{"4000 Blank", "4001 Web"}));
    EXPECT_EQ(Items(FindSubmenu(bar, IDM_COPY_TO)), (std::vector<std::string>{"3000 Blank"}));
    EXPECT_EQ(FindSubmenu(bar, IDM_RECORD_NEW), NULLHANDLE); // an item without a submenu
    EXPECT_EQ(FindSubmenu(NULLHANDLE, IDM_MOVE_TO), NULLHANDLE);

    // The new items are live: choosing one reaches the client.
    ASSERT_TRUE(pmtest::ChooseMenuItem(frame, IDM_MOVE_TO_FIRST + 1));
    // Comparing the whole vector also proves that the choice sent exactly one command, 4001.
    EXPECT_EQ(g_commands, std::vector<USHORT>{IDM_MOVE_TO_FIRST + 1});
}

TEST_F(MenuBarTest, CheckMarksFollowTheOption) {
    // The item is named by its path from the frame's bar: top-level menu 220, submenu 223, item
    // 224. Yes and No are each set by their own call, a pair for either state.
    EXPECT_TRUE(
        SetMenuCheck(frame, IDM_OPTION, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_YES, true));
    EXPECT_TRUE(
        SetMenuCheck(frame, IDM_OPTION, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_NO, false));
    EXPECT_EQ(Items(FindSubmenu(bar, IDM_USE_DESCRIPTION)),
              (std::vector<std::string>{"224 ~Yes [x]", "225 ~No"}));
    EXPECT_TRUE(
        SetMenuCheck(frame, IDM_OPTION, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_YES, false));
    EXPECT_TRUE(SetMenuCheck(frame, IDM_OPTION, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_NO, true));
    EXPECT_EQ(Items(FindSubmenu(bar, IDM_USE_DESCRIPTION)),
              (std::vector<std::string>{"224 ~Yes", "225 ~No [x]"}));
    // Item 224 exists, but submenu 223 sits under 220 and not under 280, so the path fails and the
    // result is false.
    EXPECT_FALSE(SetMenuCheck(frame, IDM_PAGE, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_YES,
                              true));                                              // not under Page
    EXPECT_FALSE(SetMenuCheck(frame, IDM_OPTION, IDM_USE_DESCRIPTION, 299, true)); // no such item
}

TEST_F(MenuBarTest, PopupMenusTakeTheSameOperations) {
    // Loads a second menu from the same resource, so it starts with its own "3000 blank" whatever
    // happens to the bar.
    const HWND popup = WinLoadMenu(frame, NULLHANDLE, IDR_MAIN);
    ASSERT_NE(popup, NULLHANDLE);
    EXPECT_TRUE(DeleteMenuItem(IDM_COPY_TO_FIRST, IDM_COPY_TO, popup));
    EXPECT_TRUE(InsertMenuItem("Bank", IDM_COPY_TO_FIRST, IDM_COPY_TO, popup));
    EXPECT_EQ(Items(FindSubmenu(popup, IDM_COPY_TO)), (std::vector<std::string>{"3000 Bank"}));
    // The frame's own bar is a menu of its own and stays as it was.
    EXPECT_EQ(Items(FindSubmenu(bar, IDM_COPY_TO)), (std::vector<std::string>{"3000 blank"}));
    WinDestroyWindow(popup);
}

} // namespace
