// ConfigureRecord and ConfigurePage on real pages: a main frame with menu bar 100 and a
// notebook, a page manager on it, records read from a data file.

#include "controls/menus.h"
#include "dialogs/page.h"
#include "dialogs/record.h"
#include "dialogs/settings.h"
#include "dialogs/startup.h"
#include "document/columns.h"
#include "document/pagemanager.h"
#include "fixture.h"
#include "layout/cell.h"
#include "pages_window.h"
#include "resources/command_ids.h"
#include "resources/dialog_ids.h"
#include "scratch.h"

#include <QColor>
#include <QImage>
#include <memory>
#include <string>

namespace {

using modeltest::kPageLayout;

// Goes through a simulated mouse click on the control, so the button acts by way of the dialog
// procedure and not by a direct call.
void Press(HWND dialog, ULONG id) {
    pmtest::ClickWindow(Item(dialog, id));
}

// A test queues a lambda with AnswerDialog before it calls the code that opens a dialog. That call
// comes back only when the dialog has closed, so the lambda plays the user while the dialog is up,
// and the expectations after the call check what reached the record, the page, the notebook and
// the menus.
class ConfigureTest : public pmtest::WindowSystemTest, public modeltest::PagesWindow {
protected:
    // The base goes first because Build needs the hab it provides. If Build fails, the ASSERT
    // makes SetUp fail and gtest skips the test body, but TearDown still runs.
    void SetUp() override {
        WindowSystemTest::SetUp();
        InitializeDialogs();
        ASSERT_TRUE(Build(hab));
    }
    // Runs in the reverse order of SetUp: the windows go while the window system they belong to is
    // still up.
    void TearDown() override {
        Destroy();
        WindowSystemTest::TearDown();
    }

    // Opens a data file of one page into the notebook; its records become the shown page's.
    void Open(const std::string& body) {
        const std::string name = scratch / "data.xml";
        WriteBytes(name, "<?xml version=\"1.0\"?>\n<CorvaneData>" + body + "</CorvaneData>\n");
        // On failure the ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(pages->OpenFile(name, &kPageLayout));
        // Lets messages still queued from opening the file be handled before a test looks at the
        // page or its records.
        pmtest::RunUntilIdle();
    }

    // The pointer is not checked, so a page must be shown. Build alone provides one: the test on
    // page descriptions in menus uses Shown without opening a file.
    ContainerClass& Shown() { return *pages->ShownPage(); }

    // Throws through at() when the index is past the last record. No earlier selection is cleared
    // here, so a test that picks a second record first takes the emphasis off the old one.
    ContainerRecord* Select(std::size_t index) {
        ContainerRecord* record = Shown().Records().at(index);
        WinSendMsg(Shown().ContainerWindow(), CM_SETRECORDEMPHASIS, MPFROMP(&record->core),
                   MPFROM2SHORT(TRUE, CRA_SELECTED));
        return record;
    }

    // The message chooses which text is read, the tab's or the status line's; BOOKTEXT carries the
    // buffer and its size. The buffer starts zeroed, so a query that writes nothing gives an empty
    // string.
    std::string BookText(ULONG message) {
        char text[256] = {};
        BOOKTEXT book{text, sizeof text};
        WinSendMsg(notebook, message, MPFROMLONG(Shown().PageId()), MPFROMP(&book));
        return text;
    }

    // An item id is looked up in one submenu of the frame's menu bar, so the caller names the
    // submenu as well, such as IDM_COPY_TO with an id counted from IDM_COPY_TO_FIRST.
    std::string MenuText(USHORT submenu, USHORT id) {
        char text[256] = {};
        WinSendMsg(FindSubmenu(MenuBar(frame), submenu), MM_QUERYITEMTEXT,
                   MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        return text;
    }

    // The titles of the container's detail columns 3 to 9, hidden ones in brackets.
    std::vector<std::string> Columns() {
        std::vector<std::string> titles;
        auto first = static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(
            Shown().ContainerWindow(), CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST))));
        // Both ends are included, which gives seven titles. The walk asks the container itself and
        // not the page's column table, so a test can tell whether a change to the table also
        // reached the window.
        for (std::int32_t position = schema::kFirstStoredColumn; position <= kFieldCount;
             ++position) {
            const FIELDINFO* column = ColumnAt(first, position);
            if (column == nullptr) {
                titles.push_back("?");
                continue;
            }
            const std::string title = static_cast<const char*>(column->pTitleData);
            titles.push_back((column->flData & CFA_INVISIBLE) != 0 ? "(" + title + ")" : title);
        }
        return titles;
    }

    // Being a member, the folder exists before SetUp and until after TearDown, so the data file
    // outlasts the page manager's windows.
    ScratchFolder scratch;
};

// --- ConfigureRecord -----------------------------------------------------------------------

TEST_F(ConfigureTest, WithoutASelectedRecordNoDialogOpens) {
    Open(R"(<Page name="Bank" info="Accounts"><Item description="Mail"/></Page>)");
    // Nothing has been selected, so this answer should stay queued. If a dialog did open, the
    // lambda would close it and the test would fail on the count below instead of waiting for a
    // user.
    pmtest::AnswerDialog([](HWND dlg) { WinDismissDlg(dlg, 1); });
    ConfigureRecord(*pages, client);
    EXPECT_EQ(pmtest::PendingAnswers(), 1u);
    pmtest::ClearAnswers(); // unused on purpose
}

TEST_F(ConfigureTest, OkStoresTheFieldsWithPlaceholdersAndTodayAsLastUpdate) {
    Open(R"(<Page name="Bank" info="Accounts">)"
         R"(<Item description="Mail" user="me" password="pw" URL="https://mail.example")"
         R"( serial_number="S-1" memo="note" last_update="2001/02/03" expiry_date="2030/01/15"/>)"
         R"(<Item description="Other"/></Page>)");
    ContainerRecord* record = Select(0);
    // The lambda first checks that the record's fields arrived in the controls, then edits them.
    // The serial number is left alone, to show that an untouched field comes back as it was.
    pmtest::AnswerDialog([](HWND dlg) {
        EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_DESCRIPTION)), "Mail");
        EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_USER)), "me");
        EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_PASSWORD)), "pw");
        EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_URL)), "https://mail.example");
        EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_SERIAL)), "S-1");
        EXPECT_EQ(TextOf(Item(dlg, IDC_RECORD_MEMO)), "note");
        // Three kinds of empty input are tried: an emptied description stays empty, while an
        // emptied password and a URL of one blank both become "----". The memo's leading blanks
        // must survive, so text with something in it is not trimmed.
        Retype(Item(dlg, IDC_RECORD_DESCRIPTION), "");
        Retype(Item(dlg, IDC_RECORD_USER), "you");
        Retype(Item(dlg, IDC_RECORD_PASSWORD), "");
        Retype(Item(dlg, IDC_RECORD_URL), " ");
        Retype(Item(dlg, IDC_RECORD_MEMO), "  two spaces");
        // The 30 days count from the record's expiry date and not from today: 2030/01/15 leaves 16
        // days in January, and the other 14 give 2030/02/14. The button after it turns the expiry
        // check off, yet the new date is still stored.
        Press(dlg, IDC_RECORD_PLUS30);
        Press(dlg, IDC_RECORD_NOEXPIRY);
        Press(dlg, DID_OK);
    });
    ConfigureRecord(*pages, client);
    EXPECT_EQ(pmtest::PendingAnswers(), 0u);
    EXPECT_STREQ(record->Field(FieldDescription), "");
    EXPECT_STREQ(record->Field(FieldUser), "you");
    EXPECT_STREQ(record->Field(FieldPassword), "----");
    EXPECT_STREQ(record->Field(FieldURL), "----");
    EXPECT_STREQ(record->Field(FieldSerialNumber), "S-1");
    EXPECT_STREQ(record->Field(FieldMemo), "  two spaces");
    // The file said 2001/02/03; OK replaces it with today's date although the lambda never touches
    // it.
    EXPECT_EQ(std::string(record->Field(FieldLastUpdate)), DateToStr(Date()));
    EXPECT_STREQ(record->Field(FieldExpiryDate), "2030/02/14");
    EXPECT_EQ(record->expiryCheck, 0u);
    // The other record is untouched.
    EXPECT_STREQ(Shown().Records().at(1)->Field(FieldDescription), "Other");
    // Nothing the user typed stays behind in the exchange record.
    EXPECT_STREQ(RecordExchange.password, "");
    EXPECT_STREQ(RecordExchange.user, "");
}

TEST_F(ConfigureTest, CancelLeavesTheRecordAsItWas) {
    Open(R"(<Page name="Bank"><Item description="Mail" user="me" last_update="2001/02/03"/>)"
         R"(</Page>)");
    ContainerRecord* record = Select(0);
    // Makes changes that OK would store, so each expectation below can fail: the user would be
    // "you", the last update today's date and expiryCheck 0.
    pmtest::AnswerDialog([](HWND dlg) {
        Retype(Item(dlg, IDC_RECORD_USER), "you");
        Press(dlg, IDC_RECORD_NOEXPIRY);
        Press(dlg, DID_CANCEL);
    });
    ConfigureRecord(*pages, client);
    EXPECT_STREQ(record->Field(FieldUser), "me");
    EXPECT_STREQ(record->Field(FieldLastUpdate), "2001/02/03");
    EXPECT_EQ(record->expiryCheck, 1u);
}

TEST_F(ConfigureTest, ARecordWithoutAnIconOpensWith40AndKeepsNoIconPath) {
    Open(R"(<Page name="Bank"><Item description="Mail"/></Page>)");
    ContainerRecord* record = Select(0);
    const HPOINTER defaultIcon = DefaultRecordIcon();
    pmtest::AnswerDialog([&](HWND dlg) {
        // While the dialog is open the exchange record holds "40" in place of a path. That text
        // must not be stored on OK, or the record would later name a file called 40; hence the
        // check for an empty icon field below.
        EXPECT_STREQ(RecordExchange.icon, "40");
        EXPECT_EQ(
            LONGFROMMR(WinSendMsg(Item(dlg, IDC_RECORD_ICON), SM_QUERYHANDLE, MPVOID, MPVOID)),
            defaultIcon);
        Press(dlg, DID_OK);
    });
    ConfigureRecord(*pages, client);
    EXPECT_STREQ(record->Field(FieldIcon), "");
    EXPECT_EQ(record->Icon(), defaultIcon);
}

TEST_F(ConfigureTest, ADroppedIconFileBecomesTheRecordsIconUnderItsOwnName) {
    // The test needs a file that really loads as an icon, so it writes a small picture in ICO
    // format. The text file beside it is the one that yields no icon.
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(QColor(20, 160, 20));
    const std::string icon = scratch / "Keys.ico";
    ASSERT_TRUE(picture.save(QString::fromStdString(icon), "ICO"));
    const std::string text = scratch / "readme.txt";
    WriteBytes(text, "text");
    Open(R"(<Page name="Bank"><Item description="Mail"/><Item description="Web"/></Page>)");

    ContainerRecord* record = Select(0);
    pmtest::AnswerDialog([&](HWND dlg) {
        SWP box{};
        WinQueryWindowPos(Item(dlg, IDC_RECORD_ICON), &box);
        // The point is relative to the icon control, as that control is the drop's target. Two
        // files are dropped and the first one must win.
        EXPECT_TRUE(
            pmtest::DropFiles(Item(dlg, IDC_RECORD_ICON), box.cx / 2, box.cy / 2, {icon, text}));
        Press(dlg, DID_OK);
    });
    ConfigureRecord(*pages, client);
    EXPECT_EQ(std::string(record->Field(FieldIcon)), icon);
    // Handles are compared, not pictures: loading the same file again must give the handle the
    // record already holds. The test then frees only its own load.
    const HPOINTER loaded = WinLoadFileIcon(icon.c_str(), FALSE);
    EXPECT_EQ(record->Icon(), loaded);
    WinFreeFileIcon(loaded);

    // A file that is no icon file: the record shows the default icon, its path stays.
    WinSendMsg(Shown().ContainerWindow(), CM_SETRECORDEMPHASIS, MPFROMP(&record->core),
               MPFROM2SHORT(FALSE, CRA_SELECTED));
    // The first record was deselected just above, so that this one is the only selected record
    // when ConfigureRecord looks for it.
    record = Select(1);
    pmtest::AnswerDialog([&](HWND dlg) {
        SWP group{};
        WinQueryWindowPos(Item(dlg, IDC_RECORD_ICONGROUP), &group);
        // Here the target is the dialog itself, at a point just inside the lower left corner of
        // the icon group. The drop is accepted even though the file gives no icon, and the
        // record's path and icon must both stay as they were.
        EXPECT_TRUE(pmtest::DropFiles(dlg, group.x + 1, group.y + 1, {text}));
        Press(dlg, DID_OK);
    });
    ConfigureRecord(*pages, client);
    EXPECT_STREQ(record->Field(FieldIcon), "");
    EXPECT_EQ(record->Icon(), DefaultRecordIcon());
}

// --- ConfigurePage -------------------------------------------------------------------------

TEST_F(ConfigureTest, OkRenamesThePageItsTabStatusLineColumnsAndMenuEntries) {
    Open(R"(<Page name="Bank" info="Accounts"><Item description="Mail"/></Page>)");
    const std::string program = scratch / "tool.sh";
    WriteBytes(program, "#!/bin/sh\n", 0755);
    pmtest::AnswerDialog([&](HWND dlg) {
        EXPECT_EQ(TextOf(Item(dlg, IDC_PAGE_NAME)), "Bank");
        EXPECT_EQ(TextOf(Item(dlg, IDC_PAGE_DESCRIPTION)), "Accounts");
        Retype(Item(dlg, IDC_PAGE_NAME), "Money");
        Retype(Item(dlg, IDC_PAGE_DESCRIPTION), "Cards and accounts");
        // User down below Password, then Password's row (now the first) hidden.
        Press(dlg, IDC_PAGE_DOWN);
        // Moving User down takes the selection along to row 1, so row 0 has to be picked again
        // before Show/Hide can act on Password.
        WinSendMsg(Item(dlg, IDC_PAGE_COLUMNS), LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
        Press(dlg, IDC_PAGE_SHOWHIDE);
        SWP group{};
        WinQueryWindowPos(Item(dlg, IDC_PAGE_DROPAREA), &group);
        EXPECT_TRUE(pmtest::DropFiles(dlg, group.x + 1, group.y + 1, {program}));
        Press(dlg, DID_OK);
    });
    ConfigurePage(*pages, client);
    EXPECT_EQ(Shown().Name(), "Money");
    EXPECT_EQ(Shown().Description(), "Cards and accounts");
    EXPECT_EQ(Shown().Application(), program);
    EXPECT_EQ(BookText(BKM_QUERYTABTEXT), "Money");
    EXPECT_EQ(BookText(BKM_QUERYSTATUSLINETEXT), "Cards and accounts");
    // List row 0 is table position 3. The natural order starts with User at 3 and Password at 4;
    // after the move Password is at 3, where the visible flag was then cleared, and User is at 4.
    EXPECT_EQ(Shown().Columns().At(3).fieldId, FieldPassword);
    EXPECT_EQ(Shown().Columns().At(3).visible, 0);
    EXPECT_EQ(Shown().Columns().At(4).fieldId, FieldUser);
    EXPECT_EQ(Columns(), (std::vector<std::string>{"(Password)", "User", "URL", "Serial Number",
                                                   "Memo", "Last Update", "Expiry Date"}));
    // A page's entry in both the Copy and the Move submenu is the submenu's first id plus the
    // page's index in the page manager.
    const std::size_t index = static_cast<std::size_t>(pages->IndexOf(&Shown()));
    EXPECT_EQ(MenuText(IDM_COPY_TO, static_cast<USHORT>(IDM_COPY_TO_FIRST + index)), "Money");
    EXPECT_EQ(MenuText(IDM_MOVE_TO, static_cast<USHORT>(IDM_MOVE_TO_FIRST + index)), "Money");

    // Reopened, it shows what was stored, the program's icon in the box.
    pmtest::AnswerDialog([&](HWND dlg) {
        EXPECT_EQ(PageExchange.columns.At(3).fieldId, FieldPassword);
        EXPECT_EQ(PageExchange.applicationPath, program);
        const HPOINTER icon = WinLoadFileIcon(program.c_str(), FALSE);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(Item(dlg, IDC_PAGE_ICON), SM_QUERYHANDLE, MPVOID, MPVOID)),
                  icon);
        WinFreeFileIcon(icon);
        Press(dlg, DID_CANCEL);
    });
    ConfigurePage(*pages, client);
}

TEST_F(ConfigureTest, WithPageDescriptionsInMenusTheEntriesShowTheDescription) {
    // Set before the dialog opens, because OK writes the menu entries and has to choose between
    // name and description then. No file is opened: the page that Build made is enough.
    pages->SetUsePageDescriptionInMenus(true);
    pmtest::AnswerDialog([](HWND dlg) {
        Retype(Item(dlg, IDC_PAGE_NAME), "Mail");
        Retype(Item(dlg, IDC_PAGE_DESCRIPTION), "Web mail accounts");
        Press(dlg, DID_OK);
    });
    ConfigurePage(*pages, client);
    const auto index = static_cast<USHORT>(pages->IndexOf(&Shown()));
    EXPECT_EQ(MenuText(IDM_COPY_TO, IDM_COPY_TO_FIRST + index), "Web mail accounts");
}

TEST_F(ConfigureTest, CancelLeavesThePageTabStatusLineAndColumnsAsTheyWere) {
    Open(R"(<Page name="Bank" info="Accounts"><Item description="Mail"/></Page>)");
    // Taken from the container before the dialog opens, so the last expectation compares the
    // window with itself and needs no list of titles.
    const std::vector<std::string> before = Columns();
    pmtest::AnswerDialog([](HWND dlg) {
        // A page without a program shows the placeholder.
        const HPOINTER blank = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IDP_BLANK_ICON);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(Item(dlg, IDC_PAGE_ICON), SM_QUERYHANDLE, MPVOID, MPVOID)),
                  blank);
        WinDestroyPointer(blank);
        Retype(Item(dlg, IDC_PAGE_NAME), "Other");
        // The dialog changes the column table in its exchange record at once, not on OK. Cancel
        // therefore leaves the page alone only if that table is not copied back to it.
        Press(dlg, IDC_PAGE_DOWN);
        Press(dlg, IDC_PAGE_SHOWHIDE);
        Press(dlg, DID_CANCEL);
    });
    ConfigurePage(*pages, client);
    EXPECT_EQ(Shown().Name(), "Bank");
    EXPECT_EQ(BookText(BKM_QUERYTABTEXT), "Bank");
    EXPECT_EQ(BookText(BKM_QUERYSTATUSLINETEXT), "Accounts");
    EXPECT_EQ(Shown().Columns().At(3).fieldId, FieldUser);
    EXPECT_EQ(Columns(), before);
}

// --- The settings dialog on the page manager's options ------------------------------------

TEST_F(ConfigureTest, TheSettingsDialogShowsThePageManagersBackupOptions) {
    pages->SetUseBackupFolder(true);
    pages->SetBackupFolder("/srv/corvane");
    // The dialog takes its starting values from the object this global points to, here the page
    // manager with the two options just set.
    SettingsSource = pages.get();
    pmtest::AnswerDialog([](HWND dlg) {
        EXPECT_EQ(TextOf(Item(dlg, IDC_SETTINGS_PATH)), "/srv/corvane");
        EXPECT_EQ(WinSendDlgItemMsg(dlg, IDC_SETTINGS_USEPATH, BM_QUERYCHECK, MPVOID, MPVOID),
                  MRFROMLONG(1));
        Press(dlg, DID_OK);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, frame, SettingsDialog, NULLHANDLE, IDD_SETTINGS, nullptr),
              1u);
    // The pointer is global and the page manager belongs to the fixture, so it must not stay set
    // for a later test.
    SettingsSource = nullptr;
    EXPECT_EQ(SettingsUseFlag, 1);
    EXPECT_STREQ(SettingsPathBuffer, "/srv/corvane");
}

} // namespace
