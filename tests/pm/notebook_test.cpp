// The notebook: pages with tabs and a status line, driven as a user drives it.

#include "fixture.h"
#include "pm/detail/core.h"
#include "pm/detail/parts.h"

#include <QImage>
#include <QTabBar>
#include <QWidget>
#include <string>
#include <vector>

namespace {

// Checks a notebook control through the messages a program sends it and the tab clicks and keys a
// user gives it. The fixture creates an owner window with the notebook inside; AddPage inserts
// pages, and small query helpers read back ids, windows and texts. The control reports page turns
// and deletions to OwnerProc, which logs them as records of this type in g_notes and can veto a
// turn while g_refuse is set. Both globals outlast a test, so SetUp resets them. The tests compare
// the control's replies, the page windows' geometry and the Qt tab bar with one another.
struct BookNote {
    USHORT code;
    ULONG from;
    ULONG to;
    HWND page;
};
std::vector<BookNote> g_notes;
// While true, OwnerProc refuses every page turn. It has to be set back before a test expects a
// turn to succeed.
bool g_refuse = false;

// Handles WM_CONTROL, whose high half of mp1 is the notification code. The code decides what mp2
// points to: a PAGESELECTNOTIFY for the two selection codes, a DELETENOTIFY for a deleted page.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        const USHORT code = SHORT2FROMMP(mp1);
        if (code == BKN_PAGESELECTED || code == BKN_PAGESELECTEDPENDING) {
            auto* psn = static_cast<PAGESELECTNOTIFY*>(PVOIDFROMMP(mp2));
            // Recorded before any refusal below, so the note keeps the page that was asked for.
            g_notes.push_back({code, psn->ulPageIdCur, psn->ulPageIdNew, NULLHANDLE});
            if (code == BKN_PAGESELECTEDPENDING && g_refuse) {
                // Writing 0 over the new page id in the control's own structure is how the owner
                // refuses the turn.
                psn->ulPageIdNew = 0;
            }
        } else if (code == BKN_PAGEDELETED) {
            auto* dn = static_cast<DELETENOTIFY*>(PVOIDFROMMP(mp2));
            // For a deletion the page window is the useful part; both ids stay 0.
            g_notes.push_back({code, 0, 0, dn->hwndPage});
        }
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class NotebookTest : public PmTest {
protected:
    // The owner must exist first, because it is the notebook's parent and also receives its
    // notifications. Both are 460 by 320, the size the geometry checks count from.
    void SetUp() override {
        PmTest::SetUp();
        g_notes.clear();
        g_refuse = false;
        owner = MakeWindow(OwnerProc, HWND_DESKTOP, 50, 50, 460, 320);
        book =
            WinCreateWindow(owner, WC_NOTEBOOK, "", WS_VISIBLE | BKS_MAJORTABTOP | BKS_TABBEDDIALOG,
                            0, 0, 460, 320, owner, HWND_TOP, 1004, nullptr, nullptr);
        ASSERT_NE(book, NULLHANDLE);
    }

    // A page as the application adds one: a new last page, its window, its texts.
    ULONG AddPage(const char* tab, const char* status) {
        // The insert returns the new page's id, which the messages after it need to say which page
        // they mean.
        const ULONG id = LONGFROMMR(
            WinSendMsg(book, BKM_INSERTPAGE, MPVOID,
                       MPFROM2SHORT(BKA_MAJOR | BKA_STATUSTEXTON | BKA_AUTOPAGESIZE, BKA_LAST)));
        // The 10 by 10 size is a starting value: BKA_AUTOPAGESIZE makes the notebook fit the
        // window to its pane.
        const HWND page = MakeWindow(PlainProc, book, 0, 0, 10, 10, 100);
        WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
        WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(tab));
        WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(status));
        return id;
    }

    // Gives 0 when the notebook has no pages.
    ULONG Top() {
        return LONGFROMMR(
            WinSendMsg(book, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_TOP, BKA_MAJOR)));
    }
    HWND Window(ULONG id) {
        return HWNDFROMMP(WinSendMsg(book, BKM_QUERYPAGEWINDOWHWND, MPFROMLONG(id), MPVOID));
    }
    // Reads either a tab text or a status line, depending on msg; both queries fill the same
    // BOOKTEXT structure.
    std::string Text(ULONG msg, ULONG id) {
        char buffer[64];
        BOOKTEXT bt{buffer, sizeof buffer};
        WinSendMsg(book, msg, MPFROMLONG(id), MPFROMP(&bt));
        return buffer;
    }
    // The tab bar is a child widget inside the notebook's Qt widget, so it is looked up there.
    QTabBar* Tabs() { return pm::detail::FindWindow(book)->widget->findChild<QTabBar*>(); }
    std::vector<USHORT> Codes() {
        std::vector<USHORT> codes;
        for (const BookNote& n : g_notes) {
            codes.push_back(n.code);
        }
        return codes;
    }

    HWND owner = NULLHANDLE;
    HWND book = NULLHANDLE;
};

TEST_F(NotebookTest, PagesGetIdsTabsAndStatusLinesAndTheFirstComesOnTop) {
    const ULONG a = AddPage("Blank", "Blank");
    const ULONG b = AddPage("Work", "Accounts at work");
    const ULONG c = AddPage("Home & family", "");
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, MPVOID, MPVOID)), 3u);
    // No page was turned to: the first one inserted comes on top by itself and stays there as
    // others follow.
    EXPECT_EQ(Top(), a);
    EXPECT_EQ(Text(BKM_QUERYTABTEXT, b), "Work");
    EXPECT_EQ(Text(BKM_QUERYSTATUSLINETEXT, b), "Accounts at work");
    ASSERT_EQ(Tabs()->count(), 3);
    // In a QTabBar a single "&" marks a mnemonic, so the control doubles it to show the character
    // itself.
    EXPECT_EQ(Tabs()->tabText(2), QStringLiteral("Home && family")); // no mnemonic in tabs
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(a),
                                    MPFROM2SHORT(BKA_NEXT, BKA_MAJOR))),
              b);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_LAST, 0))), c);
    // There is no page after the last one, and 0 says so.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGEID, MPFROMLONG(c),
                                    MPFROM2SHORT(BKA_NEXT, BKA_MAJOR))),
              0u);

    // Only the top page's window shows, inside the pane: under the tabs, over the status line.
    EXPECT_TRUE(WinIsWindowVisible(Window(a)));
    EXPECT_FALSE(WinIsWindowVisible(Window(b)));
    SWP page{};
    WinQueryWindowPos(Window(a), &page);
    const int tabs = Tabs()->height();
    const int statusLine = pm::detail::FindWindow(book)->widget->fontMetrics().height();
    // With y counted from the bottom, y + cy is the page's top edge and must stay below the tabs.
    // The next check keeps its bottom edge at or above one line of status text.
    EXPECT_LE(page.y + page.cy, 320 - tabs);
    EXPECT_GE(page.y, statusLine);
    EXPECT_GT(page.cx, 440);
    EXPECT_LT(page.cx, 460);
}

TEST_F(NotebookTest, TurningPagesShowsTheirWindowsAndTellsTheOwner) {
    const ULONG a = AddPage("A", "first");
    const ULONG b = AddPage("B", "second");
    // Drops whatever adding the pages reported, so the count of two below belongs to this turn
    // alone.
    g_notes.clear();
    EXPECT_TRUE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(b), MPVOID));
    EXPECT_EQ(Top(), b);
    EXPECT_TRUE(WinIsWindowVisible(Window(b)));
    EXPECT_FALSE(WinIsWindowVisible(Window(a)));
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    ASSERT_EQ(g_notes.size(), 2u);
    // The owner is asked before the turn and told after it. A refused turn would end after the
    // first of these.
    EXPECT_EQ(g_notes[0].code, BKN_PAGESELECTEDPENDING);
    EXPECT_EQ(g_notes[1].code, BKN_PAGESELECTED);
    EXPECT_EQ(g_notes[1].from, a);
    EXPECT_EQ(g_notes[1].to, b);

    // The user clicks a tab.
    EXPECT_TRUE(pmtest::SelectTab(book, a));
    EXPECT_EQ(Top(), a);
    EXPECT_TRUE(WinIsWindowVisible(Window(a)));
    // The owner may refuse.
    g_refuse = true;
    // True here means that the tab was clicked, not that the page turned.
    EXPECT_TRUE(pmtest::SelectTab(book, b));
    EXPECT_EQ(Top(), a);
    // QTabBar moves to a clicked tab by itself, so after a refusal the control has to put the old
    // tab back.
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    // A turn requested by the program goes through the same question to the owner and reports the
    // refusal.
    EXPECT_FALSE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(b), MPVOID));
    g_refuse = false;
    // Ctrl+Page Down turns to the next page.
    WinSetFocus(HWND_DESKTOP, book);
    pmtest::PressKey(book, VK_PAGEDOWN, KC_CTRL);
    EXPECT_EQ(Top(), b);
    EXPECT_FALSE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(9999), MPVOID));
}

TEST_F(NotebookTest, DeletingAPageLeavesTheOthersWithTheirIds) {
    const ULONG a = AddPage("A", "a");
    const ULONG b = AddPage("B", "b");
    const ULONG c = AddPage("C", "c");
    // Fetched before the deletion, since the id cannot be used to look up the window afterwards.
    const HWND bWindow = Window(b);
    // Puts the page to be deleted on top, so that the notebook has to pick a successor.
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(b), MPVOID);
    g_notes.clear();
    EXPECT_TRUE(WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(b), MPFROMSHORT(BKA_SINGLE)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, MPVOID, MPVOID)), 2u);
    EXPECT_EQ(Text(BKM_QUERYTABTEXT, a), "A");
    EXPECT_EQ(Text(BKM_QUERYTABTEXT, c), "C");
    // C moves from tab index 2 to 1 while its id stays c: ids do not follow positions.
    EXPECT_EQ(Tabs()->tabText(1), QStringLiteral("C"));
    // The page after the deleted top page comes on top; the deleted page's window is the
    // application's again, hidden.
    EXPECT_EQ(Top(), c);
    EXPECT_TRUE(WinIsWindowVisible(Window(c)));
    EXPECT_TRUE(WinIsWindow(hab, bWindow));
    EXPECT_FALSE(WinIsWindowVisible(bWindow));
    ASSERT_FALSE(g_notes.empty());
    EXPECT_EQ(g_notes[0].code, BKN_PAGEDELETED);
    EXPECT_EQ(g_notes[0].page, bWindow);
    // An id that has been deleted is refused by both messages.
    EXPECT_FALSE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(b), MPVOID));
    EXPECT_FALSE(WinSendMsg(book, BKM_DELETEPAGE, MPFROMLONG(b), MPFROMSHORT(BKA_SINGLE)));
    // A new page never takes an old page's id.
    const ULONG d = AddPage("D", "d");
    EXPECT_NE(d, b);
    EXPECT_TRUE(WinSendMsg(book, BKM_DELETEPAGE, MPVOID, MPFROMSHORT(BKA_ALL)));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(book, BKM_QUERYPAGECOUNT, MPVOID, MPVOID)), 0u);
    EXPECT_EQ(Top(), 0u);
}

TEST_F(NotebookTest, PageWindowsFollowTheNotebooksSize) {
    const ULONG a = AddPage("A", "a");
    WinSetWindowPos(book, NULLHANDLE, 0, 0, 300, 200, SWP_SIZE);
    SWP small{};
    WinQueryWindowPos(Window(a), &small);
    WinSetWindowPos(book, NULLHANDLE, 0, 0, 400, 260, SWP_SIZE);
    SWP large{};
    WinQueryWindowPos(Window(a), &large);
    // The notebook grew from 300 by 200 to 400 by 260, and the page takes the whole difference of
    // 100 and 60, since the tabs and the status line keep their size.
    EXPECT_EQ(large.cx - small.cx, 100);
    EXPECT_EQ(large.cy - small.cy, 60);
    EXPECT_EQ(large.y, small.y) << "the status line keeps its height";
    // A page without automatic sizing keeps its window's size.
    const ULONG fixed =
        LONGFROMMR(WinSendMsg(book, BKM_INSERTPAGE, MPVOID, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
    // Its page was inserted without BKA_AUTOPAGESIZE, so the 50 by 40 given here must survive the
    // turn to it.
    const HWND window = MakeWindow(PlainProc, book, 0, 0, 50, 40, 101);
    WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(fixed), MPFROMHWND(window));
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(fixed), MPVOID);
    SWP kept{};
    WinQueryWindowPos(window, &kept);
    EXPECT_EQ(kept.cx, 50);
    EXPECT_EQ(kept.cy, 40);
}

TEST_F(NotebookTest, ManyPagesAtOnceGetTheTabsAQtTabBarWouldGiveThem) {
    // As a large file opens: pages added and named in a row, with the loop not running.
    std::vector<ULONG> ids;
    // Every seventh name, from 0 to 56, is long, so the tabs have clearly different widths.
    for (int i = 0; i < 60; ++i) {
        const std::string tab =
            i % 7 == 0 ? "A rather long page name " + std::to_string(i) : "P" + std::to_string(i);
        ids.push_back(AddPage(tab.c_str(), "s"));
    }
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(ids[3]), MPFROMP("Renamed & longer"));
    // One rename makes a tab longer and this one makes the last tab shorter, so widths worked out
    // from the earlier names would show up as wrong.
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(ids[59]), MPFROMP("x"));
    // At once, before the loop runs: the tabs are where they will be, the first page on top.
    RECTL first{};
    EXPECT_TRUE(pm::detail::NotebookTabRect(book, ids[0], &first));
    EXPECT_TRUE(WinIsWindowVisible(Window(ids[0])));
    EXPECT_FALSE(WinIsWindowVisible(Window(ids[30])));
    // Running the loop lets the tab bar finish its pending work before it is measured.
    pmtest::RunUntilIdle();
    QTabBar* tabs = Tabs();
    ASSERT_EQ(tabs->count(), 60);
    EXPECT_TRUE(tabs->isVisible());
    // A plain tab bar with the same texts, made as the notebook makes its own.
    QTabBar plain(tabs->parentWidget());
    plain.setDrawBase(true);
    plain.setUsesScrollButtons(true);
    plain.setExpanding(false);
    plain.setShape(tabs->shape());
    plain.setGeometry(tabs->geometry());
    for (int i = 0; i < tabs->count(); ++i) {
        // tabText already has its ampersands doubled, so both bars hold exactly the same strings.
        plain.addTab(tabs->tabText(i));
    }
    plain.setCurrentIndex(tabs->currentIndex());
    for (int i = 0; i < tabs->count(); ++i) {
        // Compares sizes and not positions, which depend on how far a bar has scrolled.
        EXPECT_EQ(tabs->tabRect(i).size(), plain.tabRect(i).size()) << i;
    }
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Renamed && longer"));
    EXPECT_EQ(tabs->sizeHint(), plain.sizeHint());
}

TEST_F(NotebookTest, AFooterWindowSitsBetweenThePageAndTheStatusLine) {
    const ULONG a = AddPage("A", "a");
    AddPage("B", "b");
    // The page's place without a footer, the baseline for all the checks below.
    SWP before{};
    WinQueryWindowPos(Window(a), &before);
    // Created as a child of the owner; BKM_SETFOOTERWINDOW makes the notebook its parent and
    // stretches it to the page's width.
    const HWND bar = MakeWindow(PlainProc, owner, 0, 0, 10, 30, 102);
    ASSERT_TRUE(LONGFROMMR(WinSendMsg(book, BKM_SETFOOTERWINDOW, MPFROMHWND(bar), MPVOID)));
    EXPECT_EQ(WinQueryWindow(bar, QW_PARENT), book);
    EXPECT_TRUE(WinIsWindowVisible(bar));
    SWP page{}, footer{};
    WinQueryWindowPos(Window(a), &page);
    WinQueryWindowPos(bar, &footer);
    EXPECT_EQ(footer.cy, 30) << "its own height";
    EXPECT_EQ(footer.cx, page.cx);
    // If the page began at y 20, the footer now fills 20 to 50 and the page begins at 50. Its top
    // edge has not moved, so the page itself is 30 shorter.
    EXPECT_EQ(footer.y + footer.cy, page.y) << "right under the page";
    EXPECT_EQ(footer.y, before.y) << "and over the status line";
    EXPECT_EQ(page.y + page.cy, before.y + before.cy);
    // It stays as pages turn and the notebook grows, and goes when taken away.
    WinSendMsg(book, BKM_TURNTOPAGE,
               MPFROMLONG(LONGFROMMR(
                   WinSendMsg(book, BKM_QUERYPAGEID, MPVOID, MPFROM2SHORT(BKA_LAST, 0)))),
               MPVOID);
    WinSetWindowPos(book, NULLHANDLE, 0, 0, 500, 300, SWP_SIZE);
    WinQueryWindowPos(bar, &footer);
    EXPECT_TRUE(WinIsWindowVisible(bar));
    EXPECT_GT(footer.cx, 480);
    // A null window takes the footer away: it is hidden, and the page reaches down to the status
    // line again.
    WinSendMsg(book, BKM_SETFOOTERWINDOW, MPVOID, MPVOID);
    EXPECT_FALSE(WinIsWindowVisible(bar));
    WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(a), MPVOID);
    WinQueryWindowPos(Window(a), &page);
    EXPECT_EQ(page.y, before.y);
    // A value that is no window handle is refused.
    EXPECT_FALSE(
        LONGFROMMR(WinSendMsg(book, BKM_SETFOOTERWINDOW, MPFROMHWND(HWND(12345)), MPVOID)));
}

TEST_F(NotebookTest, ScreenshotOfANotebookWithThreePages) {
    const ULONG a = AddPage("Personal", "Personal accounts");
    AddPage("Work", "Accounts at work");
    AddPage("Blank", "Blank");
    // Created with no size, because the page's size is set by the notebook; it is queried and
    // applied further down.
    const HWND list = WinCreateWindow(Window(a), WC_LISTBOX, "", WS_VISIBLE, 0, 0, 0, 0, Window(a),
                                      HWND_TOP, 1, nullptr, nullptr);
    for (const char* item : {"Bank", "Mail", "Shop"}) {
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
    }
    SWP page{};
    WinQueryWindowPos(Window(a), &page);
    WinSetWindowPos(list, NULLHANDLE, 0, 0, page.cx, page.cy, SWP_SIZE | SWP_MOVE);
    const std::string path = pmtest::ArtifactPath("notebook-three-pages.png");
    ASSERT_TRUE(pmtest::GrabPng(owner, path));
    // The status line shows the top page's text: its strip holds dark text pixels.
    const QImage image(QString::fromStdString(path));
    int dark = 0;
    // Image rows count from the top, so the status line is at the end. An image 320 high gives
    // rows 302 to 315, and with columns 8 to 119 that makes 14 by 112 pixels.
    for (int y = image.height() - 18; y < image.height() - 4; ++y) {
        for (int x = 8; x < 120; ++x) {
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    // More than 20 dark pixels is taken as text; an empty strip would give about none.
    EXPECT_GT(dark, 20);
}

} // namespace
