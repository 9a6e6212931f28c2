// The page configuration dialog on an exchange record of the test's own: moving, showing
// and hiding columns, the owner-drawn rows, the drops.

#include "../document/scratch.h"
#include "dialogs/page.h"
#include "fixture.h"
#include "resources/dialog_ids.h"

#include <QImage>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

// An exchange record with buffers of its own.
struct PageRecord {
    // The record below points into these arrays, so a PageRecord is passed by reference: a copy's
    // pointers would still lead to the first object's arrays.
    std::array<char, 4096> name{};
    std::array<char, 4096> description{};
    PageDialogData data{};

    // Each copy takes the terminator along, so a text may have at most 4095 characters.
    PageRecord(const std::string& pageName, const std::string& info, const ColumnTable& table) {
        std::memcpy(name.data(), pageName.c_str(), pageName.size() + 1);
        std::memcpy(description.data(), info.c_str(), info.size() + 1);
        data.nameBuffer = name.data();
        data.descriptionBuffer = description.data();
        data.columns = table;
    }
};

// Field ids of rows 0 to 6, and their visible flags.
std::vector<std::int32_t> RowFields(const ColumnTable& t) {
    std::vector<std::int32_t> ids;
    // Row r of the list is table position r + 3: row 0 is position 3 and row 6 is position 9.
    // Positions 1 and 2 are fixed and have no row.
    for (std::int32_t p = schema::kFirstStoredColumn; p <= kFieldCount; ++p) {
        ids.push_back(t.At(p).fieldId);
    }
    return ids;
}
std::vector<int> RowFlags(const ColumnTable& t) {
    std::vector<int> flags;
    for (std::int32_t p = schema::kFirstStoredColumn; p <= kFieldCount; ++p) {
        flags.push_back(t.At(p).visible);
    }
    return flags;
}

HWND List(HWND dlg) {
    return Item(dlg, IDC_PAGE_COLUMNS);
}

// The reply is a 16-bit value. The cast to SHORT keeps a reply of "none" at -1, where it would
// otherwise read as 65535.
LONG Selected(HWND dlg) {
    return static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(
        List(dlg), LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)));
}

// The rows are drawn by the dialog, but the list still keeps a text for each, and that text is
// what this reads.
std::string RowText(HWND dlg, LONG row) {
    char text[64] = {};
    WinSendMsg(List(dlg), LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(row), sizeof text),
               MPFROMP(text));
    return text;
}

// Sends the dialog the message a list sends its owner to learn the row height, so the tests need
// no fixed number of pixels.
LONG RowHeight(HWND dlg) {
    return SHORT1FROMMR(
        WinSendMsg(dlg, WM_MEASUREITEM, MPFROMSHORT(IDC_PAGE_COLUMNS), MPFROMSHORT(0)));
}

// Clicks the middle of a row, as a user picks a column.
void ClickRow(HWND dlg, LONG row) {
    SWP list{};
    WinQueryWindowPos(List(dlg), &list);
    const LONG h = RowHeight(dlg);
    // Window coordinates start at the bottom, so rows count down from the top edge. With a list
    // 150 high and rows of 20, row 1 is clicked at 150 - 2 - 20 - 10 = 118. This holds only while
    // the list is not scrolled; the layout test checks that all seven rows fit.
    pmtest::Click(List(dlg), list.cx / 2, list.cy - 2 - h * row - h / 2);
}

// Text is smoothed: its pixels come near its colour.
bool Near(LONG a, LONG b) {
    // Red, green and blue are compared one by one, and a single one more than 24 apart is enough
    // to refuse: 255 and 232 pass, 255 and 230 don't.
    for (int shift : {0, 8, 16}) {
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 24) {
            return false;
        }
    }
    return true;
}

// PNG loses nothing, so two pictures read back this way are equal exactly when their pixels are. A
// failed save gives a null image.
QImage Picture(HWND window, const std::string& name) {
    const std::string path = pmtest::ArtifactPath(name);
    EXPECT_TRUE(pmtest::GrabPng(window, path));
    return QImage(QString::fromStdString(path));
}

class PageDialogTest : public DialogsTest {
protected:
    // The icon is loaded once per test and stays the test's own: Run lends it to the dialog, and
    // TearDown destroys it while the window system is still up.
    void SetUp() override {
        DialogsTest::SetUp();
        blank = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IDP_BLANK_ICON);
        ASSERT_NE(blank, NULLHANDLE);
    }
    void TearDown() override {
        WinDestroyPointer(blank);
        DialogsTest::TearDown();
    }

    // The script has to be queued first, because WinDlgBox returns only once the dialog is closed;
    // each script therefore ends with a click on OK or Cancel. The result is 1 for OK and 0 for
    // Cancel. The dialog works on page.data itself, so the caller sees the changes in its own
    // record.
    ULONG Run(PageRecord& page, std::function<void(HWND)> script) {
        // Set again on each run, since a drop in an earlier run may have put another icon's handle
        // here.
        page.data.iconHandle = blank;
        pmtest::AnswerDialog(std::move(script));
        return WinDlgBox(HWND_DESKTOP, client, PageDialogProc, NULLHANDLE, IDD_PAGE, &page.data);
    }

    HPOINTER blank = NULLHANDLE;
};

TEST_F(PageDialogTest, OkReturnsTheTypedNameAndDescriptionAndCancelReadsNothing) {
    PageRecord page("Bank", "Accounts", NaturalColumnTable());
    const HPOINTER shown = blank;
    EXPECT_EQ(Run(page,
                  [shown](HWND dlg) {
                      EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, IDC_PAGE_NAME));
                      EXPECT_EQ(TextOf(Item(dlg, IDC_PAGE_NAME)), "Bank");
                      EXPECT_EQ(TextOf(Item(dlg, IDC_PAGE_DESCRIPTION)), "Accounts");
                      EXPECT_EQ(LONGFROMMR(WinSendMsg(Item(dlg, IDC_PAGE_ICON), SM_QUERYHANDLE,
                                                      MPVOID, MPVOID)),
                                shown);
                      // The first row is selected from the start, so a column button works without
                      // a click in the list.
                      EXPECT_EQ(Selected(dlg), 0);
                      Retype(Item(dlg, IDC_PAGE_NAME), "Mail");
                      // Alt+P, the name label's mnemonic, returns to the name.
                      pmtest::PressChar(Item(dlg, IDC_PAGE_NAME), 'p', KC_ALT);
                      EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, IDC_PAGE_NAME));
                      Retype(Item(dlg, IDC_PAGE_DESCRIPTION), "Web mail");
                      pmtest::ClickWindow(Item(dlg, DID_OK));
                  }),
              1u);
    EXPECT_STREQ(page.name.data(), "Mail");
    EXPECT_STREQ(page.description.data(), "Web mail");

    // The same record is used again, so the dialog opens with "Mail", and that is what must remain
    // after Cancel.
    EXPECT_EQ(Run(page,
                  [](HWND dlg) {
                      Retype(Item(dlg, IDC_PAGE_NAME), "Other");
                      pmtest::ClickWindow(Item(dlg, DID_CANCEL));
                  }),
              0u);
    EXPECT_STREQ(page.name.data(), "Mail");
}

TEST_F(PageDialogTest, NamesAndDescriptionsOf4095CharactersComeBackWhole) {
    // This is the longest text that fits: 4095 characters and the terminator fill the 4096 bytes
    // of the buffer. An entry field with a smaller limit would cut it short, and one with a larger
    // limit would accept the extra letter typed below.
    const std::string longName(4095, 'n');
    const std::string longInfo(4095, 'd');
    PageRecord page(longName, longInfo, NaturalColumnTable());
    EXPECT_EQ(Run(page,
                  [](HWND dlg) {
                      // Nothing more can be typed.
                      pmtest::TypeText(Item(dlg, IDC_PAGE_NAME), "x");
                      pmtest::ClickWindow(Item(dlg, DID_OK));
                  }),
              1u);
    EXPECT_EQ(std::string(page.name.data()), longName);
    EXPECT_EQ(std::string(page.description.data()), longInfo);
}

// The natural table with Password (row 1) hidden.
ColumnTable PasswordHidden() {
    ColumnTable t = NaturalColumnTable();
    t.At(4).visible = 0;
    return t;
}

// Up and Down exchange the field ids of two neighbouring rows and leave the visible flags where
// they are, while Show/Hide flips the flag of the selected row only. The selection goes along with
// a moved column and stays put when there is nowhere to move.
TEST_F(PageDialogTest, ColumnButtonsMoveFieldIdsWhileTheFlagsStayOnTheirRows) {
    struct Step {
        LONG row; // clicked first
        ULONG button;
        LONG selectedAfter;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::int32_t> fields;
        std::vector<int> flags;
    };
    // Take "memo up twice": from 3 4 5 6 7 8 9, row 4 changes with row 3 to give 3 4 5 7 6 8 9,
    // then row 3 with row 2 to give 3 4 7 5 6 8 9. The flags keep their 0 at row 1 throughout,
    // whichever field has come to lie there.
    const Case cases[] = {
        {"up on the first row",
         {{0, IDC_PAGE_UP, 0}},
         {3, 4, 5, 6, 7, 8, 9},
         {1, 0, 1, 1, 1, 1, 1}},
        {"down on the last row",
         {{6, IDC_PAGE_DOWN, 6}},
         {3, 4, 5, 6, 7, 8, 9},
         {1, 0, 1, 1, 1, 1, 1}},
        // User (shown) below Password (hidden): Password shows with the first row's mark.
        {"user down", {{0, IDC_PAGE_DOWN, 1}}, {4, 3, 5, 6, 7, 8, 9}, {1, 0, 1, 1, 1, 1, 1}},
        {"memo up twice",
         {{4, IDC_PAGE_UP, 3}, {3, IDC_PAGE_UP, 2}},
         {3, 4, 7, 5, 6, 8, 9},
         {1, 0, 1, 1, 1, 1, 1}},
        {"expiry date to the top",
         {{6, IDC_PAGE_UP, 5},
          {5, IDC_PAGE_UP, 4},
          {4, IDC_PAGE_UP, 3},
          {3, IDC_PAGE_UP, 2},
          {2, IDC_PAGE_UP, 1},
          {1, IDC_PAGE_UP, 0}},
         {9, 3, 4, 5, 6, 7, 8},
         {1, 0, 1, 1, 1, 1, 1}},
        {"hide the URL row",
         {{2, IDC_PAGE_SHOWHIDE, 2}},
         {3, 4, 5, 6, 7, 8, 9},
         {1, 0, 0, 1, 1, 1, 1}},
        {"show the password row twice",
         {{1, IDC_PAGE_SHOWHIDE, 1}, {1, IDC_PAGE_SHOWHIDE, 1}},
         {3, 4, 5, 6, 7, 8, 9},
         {1, 0, 1, 1, 1, 1, 1}},
        {"hide the first row",
         {{0, IDC_PAGE_SHOWHIDE, 0}},
         {3, 4, 5, 6, 7, 8, 9},
         {0, 0, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // A new record for each case, because the dialog edits the table in place and one case's
        // moves would carry over into the next.
        PageRecord page("p", "d", PasswordHidden());
        EXPECT_EQ(Run(page,
                      [&](HWND dlg) {
                          for (const Step& step : c.steps) {
                              ClickRow(dlg, step.row);
                              ASSERT_EQ(Selected(dlg), step.row) << c.name;
                              pmtest::ClickWindow(Item(dlg, step.button));
                              EXPECT_EQ(Selected(dlg), step.selectedAfter) << c.name;
                          }
                          // The rows moved carry the titles of their new columns.
                          for (const Step& step : c.steps) {
                              // Read while the dialog is still open, which works because the
                              // buttons change the table at once and not on OK. Adding 3 turns the
                              // row into a table position, and the field id found there picks the
                              // title. The loop runs after the last step, so it compares final
                              // states.
                              const std::int32_t field = page.data.columns.At(step.row + 3).fieldId;
                              EXPECT_EQ(RowText(dlg, step.row), ColumnTitles[field]) << c.name;
                          }
                          pmtest::ClickWindow(Item(dlg, DID_OK));
                      }),
                  1u);
        EXPECT_EQ(RowFields(page.data.columns), c.fields) << c.name;
        EXPECT_EQ(RowFlags(page.data.columns), c.flags) << c.name;
        // The fixed columns never move.
        EXPECT_EQ(page.data.columns.At(1).fieldId, 1);
        EXPECT_EQ(page.data.columns.At(2).fieldId, 2);
    }
}

TEST_F(PageDialogTest, ARowIsDrawnFromItsSlotWithAMarkAreaOneSeventhWide) {
    ScratchFolder scratch;
    PageRecord page("p", "d", PasswordHidden());
    Run(page, [&](HWND dlg) {
        // The test plays the list's part: it sends WM_DRAWITEM with a rectangle in the dialog's
        // own presentation space, where the pixels can be read back without regard to the list's
        // position.
        const HPS ps = WinGetPS(dlg);
        struct Case {
            LONG row;
            ULONG state;
            bool marked;
        };
        // Row 1 is the hidden Password row and must come out without a mark. Row 0 is drawn
        // selected, row 2 is not.
        for (const Case c : {Case{0, 1, true}, Case{1, 0, false}, Case{2, 0, true}}) {
            RECTL area{0, 0, 125, 20};
            // Red is neither the background nor the text colour of any case, so a pixel the dialog
            // fails to paint shows up in the corner checks below.
            WinFillRect(ps, &area, CLR_RED);
            OWNERITEM item{};
            item.hwnd = List(dlg);
            item.hps = ps;
            item.fsState = c.state;
            item.fsStateOld = 0;
            item.rclItem = area;
            item.idItem = c.row;
            EXPECT_EQ(WinSendMsg(dlg, WM_DRAWITEM, MPFROMSHORT(IDC_PAGE_COLUMNS), MPFROMP(&item)),
                      MRFROMLONG(TRUE));
            // The list draws no highlight of its own over the row.
            EXPECT_EQ(item.fsState, 0u);
            // The dialog must clear both state fields, or the list would go on to invert a row
            // that already has its selection colours.
            EXPECT_EQ(item.fsStateOld, 0u);
            const LONG white = 0xFFFFFF;
            // A selected row has yellow text on blue and the others blue text on white; the mark
            // area stays white in both.
            const LONG textBack =
                c.state != 0 ? WinQuerySysColor(HWND_DESKTOP, CLR_BLUE, 0) : white;
            auto pel = [ps](LONG x, LONG y) {
                const POINTL pt{x, y};
                return GpiQueryPel(ps, &pt);
            };
            // 125 / 7 = 17: the mark area ends at x 16, the text's starts at 17.
            EXPECT_EQ(pel(0, 0), white);
            // The rectangle's right and upper bounds, 125 and 20, lie outside it, so 124 and 19
            // are the last pixels. The two points of each area are opposite corners.
            EXPECT_EQ(pel(16, 19), white);
            EXPECT_EQ(pel(17, 0), textBack);
            EXPECT_EQ(pel(124, 19), textBack);
            int marks = 0;
            int text = 0;
            const LONG textFore =
                WinQuerySysColor(HWND_DESKTOP, c.state ? CLR_YELLOW : CLR_BLUE, 0);
            for (LONG y = 0; y < 20; ++y) {
                for (LONG x = 0; x < 125; ++x) {
                    const LONG p = pel(x, y);
                    // The two areas are counted differently. On the left, anything that is not
                    // white belongs to a mark; on the right, only pixels near the text colour
                    // count, because smoothing also leaves shades between text and background.
                    marks += x < 17 && p != white;
                    text += x >= 17 && Near(p, textFore);
                }
            }
            EXPECT_EQ(marks > 0, c.marked) << "row " << c.row;
            EXPECT_GT(text, 0) << "row " << c.row;
        }
        WinReleasePS(ps);
        pmtest::ClickWindow(Item(dlg, DID_CANCEL));
    });
}

TEST_F(PageDialogTest, ReopeningShowsTheRowsInTheStoredOrder) {
    // Moved in the dialog: User and Password exchanged, the selection on row 1.
    PageRecord page("p", "d", PasswordHidden());
    // The pictures are declared outside the scripts because they are compared after the dialogs
    // have closed.
    QImage moved;
    Run(page, [&](HWND dlg) {
        pmtest::ClickWindow(Item(dlg, IDC_PAGE_DOWN));
        moved = Picture(List(dlg), "page-rows-moved.png");
        pmtest::ClickWindow(Item(dlg, DID_OK));
    });
    // The stored order, reopened, with row 1 picked.
    QImage reopened;
    // Opens the record that the first run changed. Row 1 is clicked because Down left the
    // selection there, and a different selection would make the pictures differ.
    Run(page, [&](HWND dlg) {
        ClickRow(dlg, 1);
        reopened = Picture(List(dlg), "page-rows-reopened.png");
        pmtest::ClickWindow(Item(dlg, DID_CANCEL));
    });
    // The natural order with row 1 picked looks different.
    PageRecord natural("p", "d", PasswordHidden());
    QImage original;
    Run(natural, [&](HWND dlg) {
        ClickRow(dlg, 1);
        original = Picture(List(dlg), "page-rows-natural.png");
        pmtest::ClickWindow(Item(dlg, DID_CANCEL));
    });
    // Two null images compare equal, so a failed grab has to stop the test before the comparison.
    ASSERT_FALSE(moved.isNull());
    // Equal pixels show that a row is drawn from the table alone, with no trace of how the order
    // came about. The comparison after it guards against pictures that would look alike for any
    // order.
    EXPECT_EQ(moved, reopened);
    EXPECT_NE(moved, original);
}

class PageDropTest : public PageDialogTest {
protected:
    void SetUp() override {
        PageDialogTest::SetUp();
        program = scratch / "tool.exe";
        other = scratch / "other.sh";
        // Both files are written with execute permission, and both have an icon to load. The third
        // name is only a path: no file is made for it, so it can stand for a program that is gone.
        for (const std::string& name : {program, other}) {
            WriteBytes(name, "#!/bin/sh\n", 0755);
        }
        missing = scratch / "gone.exe";
    }

    ScratchFolder scratch;
    std::string program;
    std::string other;
    std::string missing;
};

// The drop rectangle in the dialog's coordinates.
SWP DropArea(HWND dlg) {
    SWP swp{};
    WinQueryWindowPos(Item(dlg, IDC_PAGE_DROPAREA), &swp);
    return swp;
}

// Gives the handle the icon box shows now, so a test can compare it with a handle it loaded
// itself.
HPOINTER Shown(HWND dlg) {
    return LONGFROMMR(WinSendMsg(Item(dlg, IDC_PAGE_ICON), SM_QUERYHANDLE, MPVOID, MPVOID));
}

TEST_F(PageDropTest, TheGroupBoxTakesDropsOnItsEdgesAndRefusesThemOnePixelOutside) {
    struct Case {
        LONG dx; // from the left edge, or from the right edge when right
        LONG dy;
        bool right;
        bool top;
        bool accepted;
    };
    // The edges are inclusive on all sides: the second case drops at x + cx and y + cy, and is
    // still taken. The four refused cases each go one pixel beyond one side, left, right, bottom
    // and top, with the other coordinate well inside.
    const Case cases[] = {
        {0, 0, false, false, true}, {0, 0, true, true, true},     {-1, 5, false, false, false},
        {1, 5, true, false, false}, {5, -1, false, false, false}, {5, 1, false, true, false},
        {3, 3, false, false, true},
    };
    for (const Case& c : cases) {
        PageRecord page("p", "d", NaturalColumnTable());
        Run(page, [&](HWND dlg) {
            const SWP r = DropArea(dlg);
            const LONG x = c.right ? r.x + r.cx + c.dx : r.x + c.dx;
            const LONG y = c.top ? r.y + r.cy + c.dy : r.y + c.dy;
            // The point is in the dialog's coordinates, as the dialog is the target and decides by
            // position whether to take the drop.
            EXPECT_EQ(pmtest::DropFiles(dlg, x, y, {program}), c.accepted) << x << "," << y;
            pmtest::ClickWindow(Item(dlg, DID_OK));
        });
        // The path starts out empty, so a refused drop must leave it empty even after OK.
        EXPECT_EQ(page.data.applicationPath, c.accepted ? program : "");
    }
}

TEST_F(PageDropTest, ADropInTheGroupBoxTakesAnyFileAndTheFirstOfSeveral) {
    PageRecord page("p", "d", NaturalColumnTable());
    // An old path is set so that a drop which changes nothing can be told from one that replaces
    // it.
    page.data.applicationPath = "/old/program";
    Run(page, [&](HWND dlg) {
        const SWP r = DropArea(dlg);
        // A file that is gone has no icon: it becomes the application, the box keeps its icon.
        EXPECT_TRUE(pmtest::DropFiles(dlg, r.x + 2, r.y + 2, {missing}));
        EXPECT_EQ(page.data.applicationPath, missing);
        EXPECT_EQ(Shown(dlg), blank);
        // Three files are dropped, and neither the second nor the last may win.
        EXPECT_TRUE(pmtest::DropFiles(dlg, r.x + 2, r.y + 2, {program, other, missing}));
        const HPOINTER icon = WinLoadFileIcon(program.c_str(), FALSE);
        EXPECT_NE(icon, NULLHANDLE);
        // As the dialog still holds this icon, loading the file again gives the same handle, which
        // makes the comparison possible.
        EXPECT_EQ(Shown(dlg), icon);
        EXPECT_EQ(page.data.iconHandle, icon);
        // Releases only the load made here for the comparison; the dialog still shows the icon.
        WinFreeFileIcon(icon);
        pmtest::ClickWindow(Item(dlg, DID_OK));
    });
    EXPECT_EQ(page.data.applicationPath, program);
}

// The box and the group around it differ when a file has no icon: the group takes the path all the
// same, while the box keeps both the old path and the old icon.
TEST_F(PageDropTest, TheIconBoxTakesOnlyFilesWithAnIcon) {
    PageRecord page("p", "d", NaturalColumnTable());
    page.data.applicationPath = "/old/program";
    Run(page, [&](HWND dlg) {
        SWP box{};
        WinQueryWindowPos(Item(dlg, IDC_PAGE_ICON), &box);
        // The drop itself reports success although it changes nothing, so the return value doesn't
        // tell whether the file was taken. The point is relative to the icon box, not to the
        // dialog.
        EXPECT_TRUE(pmtest::DropFiles(Item(dlg, IDC_PAGE_ICON), box.cx / 2, box.cy / 2, {missing}));
        EXPECT_EQ(page.data.applicationPath, "/old/program");
        EXPECT_EQ(Shown(dlg), blank);
        // The order is the reverse of that in the group box test, so the result follows from the
        // place in the list and not from the file.
        EXPECT_TRUE(
            pmtest::DropFiles(Item(dlg, IDC_PAGE_ICON), box.cx / 2, box.cy / 2, {other, program}));
        EXPECT_EQ(page.data.applicationPath, other);
        const HPOINTER icon = WinLoadFileIcon(other.c_str(), FALSE);
        EXPECT_EQ(Shown(dlg), icon);
        WinFreeFileIcon(icon);
        pmtest::ClickWindow(Item(dlg, DID_OK));
    });
    EXPECT_EQ(page.data.applicationPath, other);
}

TEST_F(PageDropTest, BrowseChoosesTheProgramAndItsPathShows) {
    PageRecord page("p", "d", NaturalColumnTable());
    pmtest::FileDialogSeen seen;
    EXPECT_EQ(Run(page,
                  [&](HWND dlg) {
                      EXPECT_EQ(TextOf(Item(dlg, IDC_PAGE_PROGRAM)), "");
                      // The answer must be waiting before the click, because the click returns
                      // only after the file dialog has closed.
                      pmtest::AnswerFileDialog(program, &seen);
                      pmtest::ClickWindow(Item(dlg, IDC_PAGE_BROWSE));
                      EXPECT_EQ(TextOf(Item(dlg, IDC_PAGE_PROGRAM)), program);
                      // A drop shows its program too.
                      const SWP area = DropArea(dlg);
                      EXPECT_TRUE(pmtest::DropFiles(dlg, area.x + 2, area.y + 2, {other}));
                      EXPECT_EQ(TextOf(Item(dlg, IDC_PAGE_PROGRAM)), other);
                      pmtest::ClickWindow(Item(dlg, DID_OK));
                  }),
              1u);
    EXPECT_EQ(seen.title, "Choose the program");
    // With no program set, Browse starts in this folder; once one is set, it starts in the
    // program's own, as the second run shows.
    EXPECT_EQ(seen.folder, "/usr/bin");
    EXPECT_EQ(page.data.applicationPath, other);
    // Opened again, the page's program shows at once, and Browse starts in its folder.
    EXPECT_EQ(Run(page,
                  [&](HWND dlg) {
                      EXPECT_EQ(TextOf(Item(dlg, IDC_PAGE_PROGRAM)), other);
                      // Cancelling still fills in what was seen, so the starting folder can be
                      // checked without choosing a file.
                      pmtest::CancelFileDialog(&seen);
                      pmtest::ClickWindow(Item(dlg, IDC_PAGE_BROWSE));
                      pmtest::ClickWindow(Item(dlg, DID_CANCEL));
                  }),
              0u);
    // The folder is reported without a final separator and the scratch path ends in one, so it is
    // added for the comparison.
    EXPECT_EQ(seen.folder + "/", scratch / "");
}

TEST_F(PageDropTest, TheDroppedNameIsMadeFullWithOneSeparator) {
    ASSERT_EQ(::mkdir((scratch / "sub").c_str(), 0755), 0);
    struct Case {
        std::string dropped;
        std::string taken;
    };
    // The scratch folder is the current directory.
    const Case cases[] = {
        {"/tmp", "/tmp"}, // in the root, whose name already ends in "/"
        {"tool.exe", program},
        {scratch / "sub/", scratch / "sub"},
        {scratch / "sub/../other.sh", other},
    };
    // The name is resolved before it is stored: "tool.exe" gains the current folder, "sub/" loses
    // its last separator and "sub/../other.sh" shrinks to other.sh in the scratch folder. For
    // "/tmp", joining the root folder and the name with another separator would give "//tmp".
    for (const Case& c : cases) {
        PageRecord page("p", "d", NaturalColumnTable());
        Run(page, [&](HWND dlg) {
            const SWP r = DropArea(dlg);
            EXPECT_TRUE(pmtest::DropFiles(dlg, r.x + 2, r.y + 2, {c.dropped}));
            pmtest::ClickWindow(Item(dlg, DID_OK));
        });
        EXPECT_EQ(page.data.applicationPath, c.taken) << c.dropped;
    }
}

// The checks compare controls with each other and not with fixed numbers, so they don't depend on
// the font size. As y grows upwards, "under" means that the top of one control, y + cy, is not
// above the y of the other.
TEST_F(PageDialogTest, LaidOutAsItsTemplateSays) {
    PageRecord page("Bank", "Accounts and cards", PasswordHidden());
    Run(page, [](HWND dlg) {
        // Taken before the expectations, so the picture is there to look at when one of them
        // fails.
        Screenshot(dlg, "dialog-page.png");
        SWP list{};
        SWP up{};
        SWP show{};
        SWP down{};
        SWP group{};
        SWP ok{};
        SWP cancel{};
        WinQueryWindowPos(List(dlg), &list);
        WinQueryWindowPos(Item(dlg, IDC_PAGE_UP), &up);
        WinQueryWindowPos(Item(dlg, IDC_PAGE_SHOWHIDE), &show);
        WinQueryWindowPos(Item(dlg, IDC_PAGE_DOWN), &down);
        WinQueryWindowPos(Item(dlg, IDC_PAGE_COLUMNGROUP), &group);
        WinQueryWindowPos(Item(dlg, DID_OK), &ok);
        WinQueryWindowPos(Item(dlg, DID_CANCEL), &cancel);
        // The three column buttons in a row under the list, inside "Column Order".
        EXPECT_LE(up.y + up.cy, list.y);
        EXPECT_EQ(up.y, show.y);
        EXPECT_EQ(show.y, down.y);
        EXPECT_LT(up.x + up.cx, show.x);
        EXPECT_LT(show.x + show.cx, down.x);
        EXPECT_LE(group.x, list.x);
        EXPECT_GE(group.x + group.cx, list.x + list.cx);
        EXPECT_LE(group.y, up.y);
        // Every row shows whole.
        EXPECT_GE(list.cy, 7 * RowHeight(dlg));
        // OK lies below the column group, and its top may reach at most one pixel above the
        // group's lower edge.
        EXPECT_LT(ok.y + ok.cy, group.y + 2);
        EXPECT_LT(ok.x + ok.cx, cancel.x);
        EXPECT_EQ(TextOf(dlg), "Page Configuration");
        pmtest::ClickWindow(Item(dlg, DID_CANCEL));
    });
}

} // namespace
