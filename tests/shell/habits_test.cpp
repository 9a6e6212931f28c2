// What a user of a desktop password keeper does without thinking: the keys, undo and redo,
// sorting by a column's title, a new record in view, what the empty first window says.

#include "base/dates.h"
#include "document/columns.h"
#include "document/container.h"
#include "document/history.h"
#include "fixture.h"
#include "os/files.h"
#include "pm/container.h"
#include "pm/detail/cnr.h"
#include "pm/detail/core.h"
#include "pm/notebook.h"
#include "resources/command_ids.h"
#include "resources/dialog_ids.h"
#include "shell/layouts.h"
#include "shell/undo.h"

#include <QApplication>
#include <QHeaderView>
#include <QWidget>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Every key press is followed by RunUntilIdle, so whatever the key sets going has been handled
// before the caller's next expectation looks at the records.
void Key(HWND hwnd, char ch, USHORT shift = KC_CTRL) {
    pmtest::PressChar(hwnd, ch, shift);
    pmtest::RunUntilIdle();
}

// Most tests here start from the same two pages: "Web" with Mail, Bank and Shop, and "Home" with
// Router. Container(0) and Page(0) count by tab position, so they mean another page once a page
// before them is deleted.
class HabitsTest : public AppTest {
protected:
    void Open() {
        WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
        ASSERT_TRUE(Start({"keys.xml"}));
        // The first page has to be the shown one, since the helpers below send their keys to its
        // container.
        ASSERT_TRUE(pmtest::SelectTab(Notebook(), PageManager().Page(0)->PageId()));
        pmtest::RunUntilIdle();
    }
    // The key goes to page 0 whatever page was changed. That is enough because the history is one
    // for the whole document: it also takes back a copy that landed on page 1.
    void Undo() { Key(Container(0), 'z'); }
    // The third argument replaces Key's default, so Ctrl has to be named again beside Shift.
    void Redo() { Key(Container(0), 'z', KC_CTRL | KC_SHIFT); }
    Strings Tabs() const {
        Strings names;
        for (std::size_t i = 0; i < PageCount(); ++i) {
            names.push_back(PageManager().Page(i)->Name());
        }
        return names;
    }
    // With CMA_FIRST the container answers with the head of its column list, and ColumnAt goes on
    // from there to the wanted field.
    PFIELDINFO Column(HWND cnr, std::int32_t field) const {
        return ColumnAt(static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(
                            cnr, CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST)))),
                        field);
    }
};

TEST_F(HabitsTest, RecordChangesAreUndoneAndRedoneInOrderAndMarkTheDocumentModified) {
    Open();
    // Delete (the key) at its place, and back.
    Select(Container(0), "Bank");
    pmtest::PressKey(Container(0), VK_DELETE);
    pmtest::RunUntilIdle();
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Shop"}));
    // The deletion came before this, so the flag is cleared here to prove that Undo marks the
    // document by itself.
    Document().ClearModified();
    Undo();
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_TRUE(Document().IsModified());
    // The description alone would not show that the whole record came back, so a field out of the
    // list is compared too.
    EXPECT_STREQ(Records(Container(0))[1]->Field(FieldPassword), "bank-pw");
    EXPECT_EQ(Records(Container(0))[1]->core.flRecordAttr & CRA_SELECTED, CRA_SELECTED);
    Redo();
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Shop"}));
    Undo();

    // A move to the other page, and a copy.
    Select(Container(0), "Shop");
    // Shop leaves page 0 and arrives at the end of page 1. The next command, 3001, copies instead:
    // the page's index is added to 3000, as the Copy To items in the next test show.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), 4001));
    Select(Container(0), "Mail");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), 3001));
    EXPECT_EQ(Descriptions(Container(1)), (Strings{"Router", "Shop", "Mail"}));
    // Undo runs newest first: the copy of Mail goes, then the move of Shop is taken back. Page 1
    // shrinks from three records to two and then to Router alone.
    Undo();
    EXPECT_EQ(Descriptions(Container(1)), (Strings{"Router", "Shop"}));
    Undo();
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_EQ(Descriptions(Container(1)), (Strings{"Router"}));
    // Shop is at index 2 again, the place it was moved from, and not merely somewhere on the page.
    EXPECT_STREQ(Records(Container(0))[2]->Field(FieldPassword), "shop-pw");
    Redo();
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank"}));
    EXPECT_EQ(Descriptions(Container(1)), (Strings{"Router", "Shop"}));
    Undo();

    // An edit in the dialog and one in place.
    Select(Container(0), "Mail");
    // The answer has to be in place before the menu command further down opens the dialog.
    pmtest::AnswerDialog([](HWND dlg) {
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, IDC_RECORD_USER));
        pmtest::ClearText(WinWindowFromID(dlg, IDC_RECORD_USER));
        pmtest::TypeText(WinWindowFromID(dlg, IDC_RECORD_USER), "eve");
        char t[64] = {};
        WinQueryDlgItemText(dlg, IDC_RECORD_USER, sizeof t, t);
        // Enter in this one-line field accepts the dialog, so no button is pressed.
        pmtest::PressKey(WinWindowFromID(dlg, IDC_RECORD_USER), VK_NEWLINE);
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_CONFIGURE_RECORD));
    // The pointer is kept to the end of the test. That works because edits, undo and redo change
    // this record in place and do not put a new one in its stead.
    ContainerRecord* mail = Records(Container(0))[0];
    EXPECT_STREQ(mail->Field(FieldUser), "eve");
    ASSERT_TRUE(pmtest::EditInPlace(Container(0), &mail->core,
                                    Column(Container(0), FieldDescription), "Webmail"));
    EXPECT_STREQ(mail->Field(FieldDescription), "Webmail");
    // Only the in-place edit is taken back here; the user name from the dialog stays "eve" until
    // the second Undo.
    Undo();
    EXPECT_STREQ(mail->Field(FieldDescription), "Mail");
    Undo();
    EXPECT_STREQ(mail->Field(FieldUser), "alice");
    // The date belongs to the step as well: Undo restores the stored one and does not stamp the
    // day of the undo.
    EXPECT_STREQ(mail->Field(FieldLastUpdate), "2020/01/02");
    Redo();
    EXPECT_STREQ(mail->Field(FieldUser), "eve");
    // Cancel in the dialog is no step.
    pmtest::AnswerDialog(
        [](HWND dlg) { pmtest::PressKey(WinWindowFromID(dlg, DID_CANCEL), VK_ESC); });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_CONFIGURE_RECORD));
    // Had the cancelled dialog been recorded, this Undo would have used up that empty step and
    // left "eve".
    Undo();
    EXPECT_STREQ(mail->Field(FieldUser), "alice");

    // Undo and Redo are the Record menu's too; with nothing to undo they do nothing.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_REDO));
    EXPECT_STREQ(mail->Field(FieldUser), "eve");
    while (History().CanUndo()) {
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_UNDO));
    }
    // One more than the history holds. The command can still be chosen, and the lists below must
    // match the file as it was loaded.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_UNDO));
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_EQ(Descriptions(Container(1)), (Strings{"Router"}));
    EXPECT_STREQ(mail->Field(FieldUser), "alice");
}

TEST_F(HabitsTest, ADeletedPageAsksFirstAndComesBackWithItsRecordsAtItsPlace) {
    Open();
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_NO, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_DELETE));
    // The question counts the records on the page: Mail, Bank and Shop make 3.
    EXPECT_NE(seen.text.find("Delete the page \"Web\" and its 3 records?"), std::string::npos)
        << seen.text;
    EXPECT_EQ(Tabs(), (Strings{"Web", "Home"}));

    // A record deleted first, then its page: both come back, in turn.
    Select(Container(0), "Bank");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_DELETE));
    pmtest::AnswerMessageBox(MBID_YES);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_DELETE));
    EXPECT_EQ(Tabs(), Strings{"Home"});
    // Container(0) is Home's at this moment, because Web is gone. The key still brings Web back,
    // and from then on index 0 is Web again.
    Undo();
    EXPECT_EQ(Tabs(), (Strings{"Web", "Home"}));
    // The page returns as it was when deleted, without Bank. Bank was an earlier step and needs an
    // Undo of its own.
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Shop"}));
    EXPECT_EQ(PageManager().Page(0)->Description(), "Web sites");
    // The menu is rebuilt with the pages, and its ids follow the tab order, so Web has 3000 again.
    EXPECT_EQ(MenuItems(IDM_COPY_TO), (Strings{"3000 Web", "3001 Home"}));
    EXPECT_EQ(ShownContainer(), Container(0));
    Undo();
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));

    // The only page: a blank page takes its place, and goes again when it comes back.
    Select(Container(1), "Router");
    pmtest::AnswerMessageBox(MBID_YES);
    ASSERT_TRUE(pmtest::SelectTab(Notebook(), PageManager().Page(1)->PageId()));
    // Home goes first, which makes Web the only page for the second deletion.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_DELETE));
    pmtest::AnswerMessageBox(MBID_YES);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_DELETE));
    EXPECT_EQ(Tabs(), Strings{"Blank"});
    // One step does both: Web comes back and the blank page disappears. The blank page is no step
    // of its own, or a further Undo would be needed.
    Undo();
    EXPECT_EQ(Tabs(), Strings{"Web"});
    Undo();
    EXPECT_EQ(Tabs(), (Strings{"Web", "Home"}));
    EXPECT_EQ(Descriptions(Container(1)), Strings{"Router"});
    // The two redos delete Home and then Web again. No message box answer is set up for them,
    // since the question belongs to the command and not to the step.
    Redo();
    Redo();
    EXPECT_EQ(Tabs(), Strings{"Blank"});
}

TEST_F(HabitsTest, AtLeastFiftyStepsAndAPageGoneBehindTheHistorysBackEmptiesIt) {
    ASSERT_TRUE(Start());
    for (int i = 0; i < 60; ++i) {
        Key(Container(0), 'n');
    }
    ASSERT_EQ(Records(Container(0)).size(), 60u);
    // As many undos as there were additions leave the page empty, so all 60 steps were held.
    for (int i = 0; i < 60; ++i) {
        Undo();
    }
    EXPECT_TRUE(Records(Container(0)).empty());
    // Stopping at 55 leaves 55 steps to undo and 5 to redo. Both directions are filled when the
    // page is removed below, so both checks at the end mean something.
    for (int i = 0; i < 55; ++i) {
        Redo();
    }
    EXPECT_EQ(Records(Container(0)).size(), 55u);
    // A page removed by anything else (the lock, say) leaves nothing that could be undone.
    PageManager().AddPage(&PageLayout);
    // DeletePage takes no page, so the new one is brought to the front first. Calling the page
    // manager directly goes round the commands that record steps.
    WinSendMsg(Notebook(), BKM_TURNTOPAGE, MPFROMLONG(PageManager().Page(1)->PageId()), MPVOID);
    PageManager().DeletePage();
    EXPECT_FALSE(History().CanUndo());
    EXPECT_FALSE(History().CanRedo());
}

TEST_F(HabitsTest, TheUsualKeys) {
    Open();
    // Ctrl+N adds a record, selected and in view even at the end of a long page.
    for (int i = 0; i < 40; ++i) {
        // With the three from the file this makes 43 records, too many for the window, so the last
        // one is in view only if the list scrolled to it.
        Key(Container(0), 'n');
    }
    ContainerRecord* last = Records(Container(0)).back();
    EXPECT_EQ(last->core.flRecordAttr & CRA_SELECTED, CRA_SELECTED);
    EXPECT_EQ(PageManager().ShownPage()->SelectedRecord(), last);
    QUERYRECORDRECT q{sizeof q, &last->core, TRUE, CMA_TEXT};
    RECTL rect{};
    ASSERT_TRUE(WinSendMsg(Container(0), CM_QUERYRECORDRECT, MPFROMP(&rect), MPFROMP(&q)));
    SWP cnr{};
    WinQueryWindowPos(Container(0), &cnr);
    // Presentation Manager counts y upwards from the window's lower edge. The text is fully in
    // view when its bottom is not below 0 and its top not above the container's height.
    EXPECT_GE(rect.yBottom, 0);
    EXPECT_LE(rect.yTop, cnr.cy);

    // Delete deletes the selected record, but not while its text is being edited.
    const std::size_t count = Records(Container(0)).size();
    // The click puts the cursor on the user column, so F2 opens that field and not the
    // description.
    ASSERT_TRUE(pmtest::ClickRecord(Container(0), &last->core, Column(Container(0), FieldUser)));
    pmtest::PressKey(Container(0), VK_F2);
    const HWND edit = WinWindowFromID(Container(0), CID_MLE);
    ASSERT_NE(edit, NULLHANDLE);
    // "New" becomes "Ne" with End and Backspace, then "e" with Home and Delete. Ctrl+Z brings back
    // the "N".
    pmtest::PressKey(edit, VK_END);
    pmtest::PressKey(edit, VK_BACKSPACE);
    pmtest::PressKey(edit, VK_HOME);
    pmtest::PressKey(edit, VK_DELETE);
    // Ctrl+Z there undoes typing, not the last change to the records.
    const std::size_t steps = History().UndoCount();
    pmtest::PressChar(edit, 'z', KC_CTRL);
    pmtest::RunUntilIdle();
    EXPECT_EQ(History().UndoCount(), steps);
    EXPECT_EQ(Records(Container(0)).size(), count);
    pmtest::PressKey(edit, VK_NEWLINE);
    pmtest::RunUntilIdle();
    EXPECT_EQ(Records(Container(0)).size(), count);
    // "New" less its last letter; its first deleted, and that undone.
    EXPECT_STREQ(last->Field(FieldUser), "Ne");
    // The edit field is closed now, so the same key reaches the container and takes the record: 43
    // become 42.
    pmtest::PressKey(Container(0), VK_DELETE);
    pmtest::RunUntilIdle();
    EXPECT_EQ(Records(Container(0)).size(), count - 1);

    // F2 on a record chosen from the keyboard (the cursor on its icon) edits its description.
    ContainerRecord* mail = Records(Container(0))[0];
    ASSERT_TRUE(pmtest::ClickRecord(Container(0), &mail->core, Column(Container(0), FieldIcon)));
    pmtest::PressKey(Container(0), VK_F2);
    ASSERT_NE(WinWindowFromID(Container(0), CID_MLE), NULLHANDLE);
    // Nothing is cleared first, yet the result is "Post" and not "MailPost": typing replaces the
    // text the field opens with.
    pmtest::TypeText(WinWindowFromID(Container(0), CID_MLE), "Post");
    pmtest::PressKey(WinWindowFromID(Container(0), CID_MLE), VK_NEWLINE);
    pmtest::RunUntilIdle();
    EXPECT_STREQ(mail->Field(FieldDescription), "Post");

    // Ctrl+S saves the file it came from, without a question.
    Key(Container(0), 's');
    EXPECT_FALSE(Document().IsModified());
    // The cleared flag alone would not prove a write, so the file itself is searched for the new
    // description.
    EXPECT_NE(ReadBytes(dir / "keys.xml").find("description=\"Post\""), std::string::npos);
}

TEST_F(HabitsTest, AColumnTitleSortsOnceAndThenTheOtherWayWithAnArrowAndAMark) {
    Open();
    const HWND cnr = Container(0);
    QHeaderView* header = nullptr;
    for (QHeaderView* h : pm::detail::FindWindow(cnr)->widget->findChildren<QHeaderView*>()) {
        const int section = Column(cnr, FieldUser) != nullptr ? 3 : -1;
        // The container can hold more than one header. The one wanted is visible and shows section
        // 3, the user column.
        if (h->isVisible() && !h->isSectionHidden(section)) {
            header = h;
        }
    }
    ASSERT_NE(header, nullptr);
    const auto clickTitle = [&](int section) {
        // Ten pixels in from the section's left edge and halfway down is on the title and clear of
        // the border, where a press would resize the column.
        const QPoint at(header->sectionViewportPosition(section) + 10, header->height() / 2);
        const QPoint global = header->viewport()->mapToGlobal(at);
        const QPoint inCnr = pm::detail::FindWindow(cnr)->widget->mapFromGlobal(global);
        // Qt counts y downwards and Click takes it upwards, so it is turned over: in a container
        // 400 high, Qt's 12 becomes 387.
        pmtest::Click(cnr, inCnr.x(),
                      pm::detail::FindWindow(cnr)->widget->height() - 1 - inCnr.y());
    };
    // The user column: carol, bob, alice by description order; ascending first.
    clickTitle(3);
    // This is also the order the file was loaded in, so the arrow, the mark and the reversed list
    // after the second click are what prove the sort.
    EXPECT_EQ(Descriptions(cnr), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(Checked(IDM_SORT_USER));
    clickTitle(3);
    EXPECT_EQ(Descriptions(cnr), (Strings{"Shop", "Bank", "Mail"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // The menu does the same, and its mark follows the sort.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SORT_LAST_UPDATE));
    EXPECT_EQ(Descriptions(cnr), (Strings{"Bank", "Mail", "Shop"}));
    EXPECT_TRUE(Checked(IDM_SORT_LAST_UPDATE));
    EXPECT_FALSE(Checked(IDM_SORT_USER));
    // The arrow moves to the last update column although no title was clicked.
    EXPECT_EQ(header->sortIndicatorSection(), 8);
    // The other page is not sorted.
    ASSERT_TRUE(pmtest::SelectTab(Notebook(), PageManager().Page(1)->PageId()));
    pmtest::RunUntilIdle();
    // The sort belongs to the page, and the menu marks are brought up to date when the tab
    // changes.
    EXPECT_FALSE(Checked(IDM_SORT_LAST_UPDATE));
}

TEST_F(HabitsTest, TheEmptyFirstWindowTellsWhatToDo) {
    ASSERT_TRUE(Start());
    // The hint is no record and so would not show in the list; it is read from the container's own
    // state.
    const pm::detail::cnr::Cnr* c = pm::detail::cnr::CnrOf(Container(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->emptyText.toStdString(),
              "Add a record with Record > New or Ctrl+N, or open a file.");
    ASSERT_TRUE(pmtest::GrabPng(Frame(), pmtest::ArtifactPath("app-first-start.png")));
}

TEST_F(HabitsTest, AMultiLineMemoSurvivesTheDialogASaveAndALoad) {
    Open();
    Select(Container(0), "Mail");
    pmtest::AnswerDialog([](HWND dlg) {
        const HWND memo = WinWindowFromID(dlg, IDC_RECORD_MEMO);
        WinSetFocus(HWND_DESKTOP, memo);
        pmtest::ClearText(memo);
        pmtest::TypeText(memo, "PIN 1234");
        // Enter breaks the line in this field instead of accepting the dialog, which is why OK is
        // clicked at the end.
        pmtest::PressKey(memo, VK_NEWLINE);
        pmtest::TypeText(memo, "in the safe");
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_CONFIGURE_RECORD));
    Key(Container(0), 's');
    // Stopping and starting again makes the memo come from the file and not from memory.
    Stop();
    ASSERT_TRUE(Start({"keys.xml"}));
    EXPECT_STREQ(Records(Container(0))[0]->Field(FieldMemo), "PIN 1234\nin the safe");
}

TEST_F(HabitsTest, ANewDocumentMasksPasswordsInTheRecordDialog) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(PageManager().PasswordDisplayMode(), LockHide);
    Key(Container(0), 'n');
    // It starts as false, so the test also fails if the dialog never opens. The style is read
    // inside the handler, while the dialog's windows still exist.
    bool masked = false;
    pmtest::AnswerDialog([&masked](HWND dlg) {
        masked = (WinQueryWindowULong(WinWindowFromID(dlg, IDC_RECORD_PASSWORD), QWL_STYLE) &
                  ES_UNREADABLE) != 0;
        pmtest::PressKey(WinWindowFromID(dlg, IDC_RECORD_USER), VK_ESC);
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_CONFIGURE_RECORD));
    EXPECT_TRUE(masked);
}

} // namespace
