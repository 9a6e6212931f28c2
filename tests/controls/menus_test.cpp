#include "controls/menus.h"
#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"
#include "resources/resources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(HWND menu) {
    return pmtest::MenuLines(menu);
}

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
        RegisterApplicationResources();
        WinRegisterClass(hab, "MenuBarTest.Client", ClientProc, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MENU;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "MenuBarTest.Client", "t", 0,
                                   NULLHANDLE, 100, &client);
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 50, 50, 600, 400, SWP_SIZE | SWP_MOVE | SWP_SHOW);
        bar = MenuBar(frame);
        ASSERT_NE(bar, NULLHANDLE);
        g_commands.clear();
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        WindowSystemTest::TearDown();
    }

    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
    HWND bar = NULLHANDLE;
};

TEST_F(MenuBarTest, HoldsEveryItemInItsPlace) {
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
    EXPECT_TRUE(DeleteMenuItem(4000, 295, bar));
    EXPECT_TRUE(DeleteMenuItem(3000, 293, bar));
    EXPECT_TRUE(DeleteMenuItem(3000, 293, bar)); // already gone: nothing happens
    EXPECT_TRUE(InsertMenuItem("Blank", 4000, 295, bar));
    EXPECT_TRUE(InsertMenuItem("Mail", 4001, 295, bar));
    EXPECT_TRUE(InsertMenuItem("Blank", 3000, 293, bar));
    EXPECT_TRUE(SetMenuItemText(bar, 4001, "Web"));
    EXPECT_FALSE(InsertMenuItem("x", 5000, 999, bar)); // no such submenu
    EXPECT_FALSE(SetMenuItemText(bar, 4999, "x"));

    const std::vector<std::string> moveTo = Items(FindSubmenu(bar, 295));
    EXPECT_EQ(moveTo, (std::vector<std::string>{"4000 Blank", "4001 Web"}));
    EXPECT_EQ(Items(FindSubmenu(bar, 293)), (std::vector<std::string>{"3000 Blank"}));
    EXPECT_EQ(FindSubmenu(bar, 291), NULLHANDLE); // an item without a submenu
    EXPECT_EQ(FindSubmenu(NULLHANDLE, 295), NULLHANDLE);

    // The new items are live: choosing one reaches the client.
    ASSERT_TRUE(pmtest::ChooseMenuItem(frame, 4001));
    EXPECT_EQ(g_commands, std::vector<USHORT>{4001});
}

TEST_F(MenuBarTest, CheckMarksFollowTheOption) {
    EXPECT_TRUE(SetMenuCheck(frame, 220, 223, 224, true));
    EXPECT_TRUE(SetMenuCheck(frame, 220, 223, 225, false));
    EXPECT_EQ(Items(FindSubmenu(bar, 223)), (std::vector<std::string>{"224 ~Yes [x]", "225 ~No"}));
    EXPECT_TRUE(SetMenuCheck(frame, 220, 223, 224, false));
    EXPECT_TRUE(SetMenuCheck(frame, 220, 223, 225, true));
    EXPECT_EQ(Items(FindSubmenu(bar, 223)), (std::vector<std::string>{"224 ~Yes", "225 ~No [x]"}));
    EXPECT_FALSE(SetMenuCheck(frame, 280, 223, 224, true)); // 223 is not under 280
    EXPECT_FALSE(SetMenuCheck(frame, 220, 223, 299, true)); // no such item
}

TEST_F(MenuBarTest, PopupMenusTakeTheSameOperations) {
    const HWND popup = WinLoadMenu(frame, NULLHANDLE, 100);
    ASSERT_NE(popup, NULLHANDLE);
    EXPECT_TRUE(DeleteMenuItem(3000, 293, popup));
    EXPECT_TRUE(InsertMenuItem("Bank", 3000, 293, popup));
    EXPECT_EQ(Items(FindSubmenu(popup, 293)), (std::vector<std::string>{"3000 Bank"}));
    // The frame's own bar is a menu of its own and stays as it was.
    EXPECT_EQ(Items(FindSubmenu(bar, 293)), (std::vector<std::string>{"3000 blank"}));
    WinDestroyWindow(popup);
}

} // namespace
