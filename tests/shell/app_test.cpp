#include "base/dates.h"
#include "base/text.h"
#include "controls/menus.h"
#include "crypto/strong.h"
#include "dialogs/passphrase.h"
#include "document/columns.h"
#include "document/container.h"
#include "document/messages.h"
#include "document_core/backup.h"
#include "exchange/exchange.h"
#include "fixture.h"
#include "layout/toolbar.h"
#include "os/files.h"
#include "pm/container.h"
#include "pm/notebook.h"
#include "resources/command_ids.h"
#include "resources/dialog_ids.h"
#include "shell/fileflow.h"
#include "shell/mainwindow.h"
#include "shell/textinis.h"

#include <QImage>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Answers the pass-phrase prompt by typing the text and pressing Enter.
void AnswerPassPhrase(const std::string& text) {
    pmtest::AnswerDialog([text](HWND dlg) {
        const HWND entry = WinWindowFromID(dlg, IDC_PASSPHRASE_ENTRY);
        pmtest::TypeText(entry, text);
        pmtest::PressKey(entry, VK_NEWLINE);
    });
}
void CancelPassPhrase() {
    pmtest::AnswerDialog(
        [](HWND dlg) { pmtest::PressKey(WinWindowFromID(dlg, IDC_PASSPHRASE_ENTRY), VK_ESC); });
}
// Answers the prompt for a pass phrase to set: the first text, Tab, the second, Enter.
void AnswerNewPassPhrase(const std::string& first, const std::string& second) {
    pmtest::AnswerDialog([first, second](HWND dlg) {
        pmtest::TypeText(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), first);
        pmtest::PressKey(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), VK_TAB);
        pmtest::TypeText(WinWindowFromID(dlg, IDC_NEWPASS_SECOND), second);
        pmtest::PressKey(WinWindowFromID(dlg, IDC_NEWPASS_SECOND), VK_NEWLINE);
    });
}
void AnswerNewPassPhrase(const std::string& text) {
    AnswerNewPassPhrase(text, text);
}
void CancelNewPassPhrase() {
    pmtest::AnswerDialog(
        [](HWND dlg) { pmtest::PressKey(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), VK_ESC); });
}

// HOME for the length of a test.
class HomeFolderIs {
public:
    explicit HomeFolderIs(const std::string& folder) {
        if (const char* home = std::getenv("HOME")) {
            saved_ = home;
        }
        setenv("HOME", folder.c_str(), 1);
    }
    ~HomeFolderIs() { setenv("HOME", saved_.c_str(), 1); }
    HomeFolderIs(const HomeFolderIs&) = delete;
    HomeFolderIs& operator=(const HomeFolderIs&) = delete;

private:
    std::string saved_;
};

std::string TabText(HWND notebook, ULONG pageId) {
    char text[256] = {};
    BOOKTEXT bt{text, sizeof text};
    WinSendMsg(notebook, BKM_QUERYTABTEXT, MPFROMLONG(pageId), MPFROMP(&bt));
    return text;
}

std::string Today() {
    return DateToStr(Date());
}

ULONG ViewOf(HWND cnr) {
    CNRINFO info{};
    WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
    return info.flWindowAttr;
}

LONG Background(HWND cnr) {
    LONG value = 0;
    ULONG found = 0;
    WinQueryPresParam(cnr, PP_BACKGROUNDCOLOR, 0, &found, sizeof value, &value, QPF_NOINHERIT);
    return value;
}

// --- start -------------------------------------------------------------------------------

TEST_F(AppTest, StartsWithOneEmptyPageAtTheDefaultPlace) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Title(), "Corvane1.5");
    ASSERT_EQ(PageCount(), 1u);
    EXPECT_EQ(TabText(Notebook(), PageManager().Page(0)->PageId()), "Blank");
    EXPECT_TRUE(Records(Container(0)).empty());
    EXPECT_EQ(BackupGenerations, 4);

    // Three quarters of the desktop each way, centred.
    SWP desktop{};
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    SWP frame{};
    WinQueryWindowPos(Frame(), &frame);
    EXPECT_EQ(frame.x, desktop.cx / 8 + desktop.x);
    EXPECT_EQ(frame.y, desktop.cy / 8 + desktop.y);
    EXPECT_EQ(frame.cx, desktop.cx / 4 * 3);
    EXPECT_EQ(frame.cy, desktop.cy / 4 * 3);
    EXPECT_TRUE(WinIsWindowVisible(Frame()));

    // The page lists hold the one page, the placeholders gone; no recent files yet.
    EXPECT_EQ(MenuItems(IDM_COPY_TO), Strings{"3000 Blank"});
    EXPECT_EQ(MenuItems(IDM_MOVE_TO), Strings{"4000 Blank"});
    EXPECT_EQ(MenuItems(IDM_RECENT), Strings{"250 ~0.None"});
    EXPECT_TRUE(Checked(IDM_USE_DESCRIPTION_NO));
    EXPECT_FALSE(Checked(IDM_USE_DESCRIPTION_YES));
    EXPECT_NE(ToolbarButtonList()->FindById(IDM_PASSWORD_DISPLAY), nullptr);
    // Choosing "~0.None" does nothing.
    EXPECT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECENT_NONE));
    EXPECT_EQ(Title(), "Corvane1.5");
}

TEST_F(AppTest, OnlyTheFirstArgumentCountsAndAMissingFileIsIgnored) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    WriteDataFile(dir / "other.xml", DataFile("<Page name=\"Other\"><Item/></Page>"));
    struct Case {
        Strings arguments;
        std::string title;
        Strings records;
    };
    const Case cases[] = {
        {{"missing.xml"}, "Corvane1.5", {}},
        {{"keys.xml", "other.xml"}, "CorvaneMini-----keys.xml", {"Mail", "Bank", "Shop"}},
    };
    for (const Case& c : cases) {
        // A message box here would fail the test: none is answered.
        ASSERT_TRUE(Start(c.arguments));
        EXPECT_EQ(Title(), c.title) << c.arguments[0];
        EXPECT_EQ(Descriptions(Container(0)), c.records) << c.arguments[0];
        Stop();
    }
}

TEST_F(AppTest, AnEncryptedNameInAnyLetterCaseAsksForThePassPhrase) {
    for (const char* name : {"keys.CRP", "keys.Crp", "keys.crp"}) {
        WriteDataFile(dir / name, DataFile(kSmallFile), "pass phrase");
        AnswerPassPhrase("pass phrase");
        ASSERT_TRUE(Start({dir / name}));
        EXPECT_EQ(pmtest::PendingAnswers(), 0u) << name;
        EXPECT_EQ(Title(), "CorvaneMini-----" + dir / name);
        EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"})) << name;
        EXPECT_TRUE(Document().IsEncrypted());
        Stop();
        DeleteFile(dir / name);
    }
    // Cancel: read as the plain file it is not, which opens nothing and says nothing.
    WriteDataFile(dir / "keys.crp", DataFile(kSmallFile), "pass phrase");
    CancelPassPhrase();
    ASSERT_TRUE(Start({"keys.crp"}));
    EXPECT_EQ(pmtest::PendingAnswers(), 0u);
    EXPECT_EQ(Title(), "Corvane1.5");
    EXPECT_TRUE(Records(Container(0)).empty());
    Stop();
    // Its extension is .bak: plain XML, no prompt.
    WriteDataFile(dir / "keys.crp.bak", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.crp.bak"}));
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_FALSE(Document().IsEncrypted());
}

TEST_F(AppTest, TheSettingsFileGivesPlaceOptionsAndRecentFiles) {
    WriteBytes(settingsFile, "[window]\r\nx=40\r\ny=30\r\nWidth=500\r\nHeight=400\r\n"
                             "[Backup]\r\nGeneration=12\r\nisUsePath=5\r\nisUseStatus=1\r\n"
                             "path=/tmp/backups\r\n"
                             "[RecentUse]\r\nRecentFile1=/data/a.crp\r\nRecentFile2=/data/b.xml\r\n"
                             "RecentFile4=/data/d.xml\r\n");
    ASSERT_TRUE(Start());
    SWP frame{};
    WinQueryWindowPos(Frame(), &frame);
    EXPECT_EQ((std::vector<LONG>{frame.x, frame.y, frame.cx, frame.cy}),
              (std::vector<LONG>{40, 30, 500, 400}));
    EXPECT_EQ(BackupGenerations, 9);
    EXPECT_TRUE(PageManager().UseBackupFolder());
    EXPECT_EQ(PageManager().BackupFolder(), "/tmp/backups");
    EXPECT_TRUE(Checked(IDM_USE_DESCRIPTION_YES));
    EXPECT_FALSE(Checked(IDM_USE_DESCRIPTION_NO));
    EXPECT_EQ(MenuItems(IDM_RECENT),
              (Strings{"251 /data/a.crp", "252 /data/b.xml", "253 /data/d.xml"}));

    // Written back as keys 1 to 3; key 4, above the count, stays as it was.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    ASSERT_TRUE(QuitPosted());
    const TTextIniFile written(settingsFile);
    Strings keys;
    for (int n = 1; n <= 5; ++n) {
        keys.push_back(written.ReadText("RecentUse", "RecentFile" + std::to_string(n), "-"));
    }
    EXPECT_EQ(keys, (Strings{"/data/a.crp", "/data/b.xml", "/data/d.xml", "/data/d.xml", "-"}));
    EXPECT_EQ(written.ReadText("Backup", "isUsePath", "-"), "1");
    EXPECT_EQ(written.ReadText("Backup", "Generation", "-"), "9");
}

// --- the end -----------------------------------------------------------------------------

TEST_F(AppTest, CtrlWEndsAndWritesTheSettings) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    pmtest::PressChar(Container(0), 'w', KC_CTRL);
    pmtest::RunUntilIdle();
    EXPECT_TRUE(QuitPosted());
    const std::string text = ReadBytes(settingsFile);
    EXPECT_NE(text.find("[window]\r\nx="), std::string::npos) << text;
    EXPECT_NE(text.find("[Backup]\r\nGeneration=4\r\nisUsePath=0\r\nisUseStatus=0\r\n\r\n"),
              std::string::npos)
        << text;
    // The relative name as a full one.
    EXPECT_NE(text.find("[RecentUse]\r\nRecentFile1=" + dir / "keys.xml" + "\r\n\r\n"),
              std::string::npos)
        << text;
}

TEST_F(AppTest, CancelAtTheSavePromptKeepsRunningAndWritesNoSettings) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    EXPECT_EQ(seen.text, "Do you want to save this file?");
    EXPECT_EQ(seen.title, "Warning Message");
    EXPECT_FALSE(QuitPosted());
    EXPECT_FALSE(FileExists(settingsFile));
    EXPECT_TRUE(Document().IsModified());

    // The title bar's close asks the same; No ends without saving.
    pmtest::AnswerMessageBox(MBID_NO, &seen);
    WinSendMsg(Frame(), WM_CLOSE, MPVOID, MPVOID);
    pmtest::RunUntilIdle();
    EXPECT_EQ(seen.count, 2);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(FileExists(settingsFile));
    EXPECT_EQ(Descriptions(Container(0)).size(), 4u);
    EXPECT_EQ(ReadBytes(dir / "keys.xml"), DataFile(kSmallFile));
}

// A client procedure that fails twice in one handling: the second failure arrives while the
// error box of the first is up.
constexpr ULONG WM_FAIL_TWICE = WM_USER + 0x400;
PFNWP g_clientProc = nullptr;

MRESULT FailingClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_FAIL_TWICE) {
        if (mp1 == MPVOID) {
            WinPostMsg(hwnd, WM_FAIL_TWICE, MPFROMLONG(1), MPVOID);
        }
        throw std::runtime_error("a command failed");
    }
    return g_clientProc(hwnd, msg, mp1, mp2);
}

TEST_F(AppTest, ASecondFailureInOneHandlingOffersToSaveAndEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program ends in the run under test, a new run of this test up to here: its files go
    // to this side's folder, which that run finds already set.
    ::setenv("CORVANE_TEST_KEPT", dir.Path().c_str(), 0);
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    EXPECT_EXIT(
        {
            const std::string kept = std::getenv("CORVANE_TEST_KEPT");
            const std::string own = dir.Path();
            if (!Start({kept + "/keys.xml"})) {
                std::exit(3);
            }
            Application().settingsFile = kept + "/cvcfg.ini";
            std::system(("rm -rf '" + own + "'").c_str()); // nothing ends this run's folder
            pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW);
            g_clientProc = WinSubclassWindow(MainClient(), FailingClientProc);
            pmtest::MessageBoxSeen question;
            pmtest::AnswerMessageBox(MBID_CANCEL); // the first failure's box, never reached
            pmtest::AnswerMessageBox(MBID_YES, &question);
            WinPostMsg(MainClient(), WM_FAIL_TWICE, MPVOID, MPVOID);
            pmtest::RunUntilIdle();
            std::exit(4);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "corvane: a command failed");
    ::unsetenv("CORVANE_TEST_KEPT");
    // Yes to the close check's question saved the new record; the settings were written.
    EXPECT_NE(ReadBytes(dir / "keys.xml").find("New Record"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "keys.BK1"), DataFile(kSmallFile));
    EXPECT_TRUE(FileExists(dir / "cvcfg.ini"));
}

TEST_F(AppTest, YesWhoseSaveFailsKeepsTheApplicationOpen) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    {
        FullDiskAt limit(64);
        pmtest::AnswerMessageBox(MBID_YES);
        pmtest::MessageBoxSeen failure;
        pmtest::AnswerMessageBox(MBID_CANCEL, &failure);
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
        EXPECT_EQ(failure.title, "Error Message");
    }
    EXPECT_FALSE(QuitPosted());
    EXPECT_TRUE(Document().IsModified());
    EXPECT_FALSE(FileExists(settingsFile));
    EXPECT_EQ(ReadBytes(dir / "keys.xml"), DataFile(kSmallFile));

    // Yes again with room on the disk: saved without the overwrite question, and the end.
    pmtest::AnswerMessageBox(MBID_YES);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    EXPECT_TRUE(QuitPosted());
    EXPECT_NE(ReadBytes(dir / "keys.xml").find("New Record"), std::string::npos);
}

TEST_F(AppTest, AnUnwritableSettingsFileDoesNotKeepTheApplicationFromEnding) {
    settingsFile = dir / "no-such-folder/and-none/cvcfg.ini";
    ASSERT_TRUE(CreateDirectories(dir / "no-such-folder"));
    ASSERT_EQ(chmod((dir / "no-such-folder").c_str(), 0500), 0);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    EXPECT_TRUE(QuitPosted());
    chmod((dir / "no-such-folder").c_str(), 0700);
}

// --- commands ----------------------------------------------------------------------------

TEST_F(AppTest, NewRecordLeavesAnUnnamedDocumentUnnamedAndDeleteRemovesTheSelected) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Document().IsModified());
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    EXPECT_EQ(Descriptions(Container(0)), Strings{"New Record"});
    // No name it has never been saved under: the first save asks where it goes.
    EXPECT_EQ(Title(), "Corvane1.5");
    EXPECT_EQ(Document().GetFileName(), "");
    EXPECT_TRUE(Document().IsModified());
    ContainerRecord* r = Records(Container(0))[0];
    EXPECT_STREQ(r->Field(FieldUser), "New");
    EXPECT_EQ(r->Field(FieldLastUpdate), Today());

    // Delete without a selection does nothing; with one, removes it without asking.
    Document().ClearModified();
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    Select(Container(0), "New Record");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_DELETE));
    EXPECT_EQ(Descriptions(Container(0)), Strings{"New Record"});
    EXPECT_TRUE(Document().IsModified());
}

TEST_F(AppTest, PagesAreAddedTurnedToAndDeleted) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_NEW));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_NEW));
    ASSERT_EQ(PageCount(), 3u);
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(ShownContainer(), Container(2));
    EXPECT_EQ(MenuItems(IDM_COPY_TO), (Strings{"3000 Blank", "3001 Blank", "3002 Blank"}));

    // The shown page goes; the only page is replaced by a blank one.
    const HWND first = Container(0);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_DELETE));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_DELETE));
    ASSERT_EQ(PageCount(), 1u);
    EXPECT_EQ(Container(0), first);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_PAGE_DELETE));
    ASSERT_EQ(PageCount(), 1u);
    EXPECT_NE(Container(0), first);
    EXPECT_EQ(MenuItems(IDM_MOVE_TO), Strings{"4000 Blank"});
}

TEST_F(AppTest, CopyAndMoveToAPage) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_EQ(PageCount(), 2u);
    ASSERT_TRUE(pmtest::SelectTab(Notebook(), PageManager().Page(0)->PageId()));
    pmtest::RunUntilIdle();

    // Without a selection nothing moves, but the main menu marks the document modified.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), 3001));
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(Descriptions(Container(1)), Strings{"Router"});

    Select(Container(0), "Bank");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), 3001));
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_EQ(Descriptions(Container(1)), (Strings{"Router", "Bank"}));
    // The copy has texts of its own.
    EXPECT_NE(Records(Container(1))[1]->Field(FieldUser),
              Records(Container(0))[1]->Field(FieldUser));

    Select(Container(0), "Shop");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), 4001));
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank"}));
    EXPECT_EQ(Descriptions(Container(1)), (Strings{"Router", "Bank", "Shop"}));
    EXPECT_STREQ(Records(Container(1))[2]->Field(FieldPassword), "shop-pw");
}

TEST_F(AppTest, SortCommandsOrderTheShownPage) {
    WriteDataFile(dir / "keys.xml",
                  DataFile("<Page name=\"P\">"
                           "<Item description=\"b\" user=\"3\" URL=\"u2\" serial_number=\"s1\""
                           " last_update=\"2006/01/01\"/>"
                           "<Item description=\"Z\" user=\"1\" URL=\"u3\" serial_number=\"s3\""
                           " last_update=\"2005/12/31\"/>"
                           "<Item description=\"a\" user=\"2\" URL=\"u1\" serial_number=\"s2\""
                           " last_update=\"2007/06/01\"/>"
                           "</Page>"));
    ASSERT_TRUE(Start({"keys.xml"}));
    const struct {
        USHORT command;
        Strings order;
    } cases[] = {
        {IDM_SORT_DESCRIPTION, {"Z", "a", "b"}}, // upper case first
        {IDM_SORT_USER, {"Z", "a", "b"}},        {IDM_SORT_URL, {"a", "b", "Z"}},
        {IDM_SORT_SERIAL, {"b", "a", "Z"}},      {IDM_SORT_LAST_UPDATE, {"Z", "b", "a"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), c.command));
        EXPECT_EQ(Descriptions(Container(0)), c.order) << c.command;
    }
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(AppTest, ARunForgetsTheSortsOfTheRunBefore) {
    WriteDataFile(dir / "keys.xml",
                  DataFile("<Page name=\"P\"><Item description=\"b\"/><Item description=\"a\"/>"
                           "</Page>"));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SORT_DESCRIPTION));
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"a", "b"}));
    Stop();
    // The new notebook numbers its pages as the old one did: the same sort is no second one.
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SORT_DESCRIPTION));
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"a", "b"}));
}

TEST_F(AppTest, ClipboardCopiesOfTheSelectedRecord) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    Select(Container(0), "Mail");
    const struct {
        char key;
        USHORT command;
        const char* text;
    } cases[] = {
        {'a', IDM_COPY_PASSWORD, "mail-pw"},
        {'u', IDM_COPY_USER, "alice"},
        {'s', IDM_COPY_SERIAL, "M-1"},
        {'m', IDM_COPY_MEMO, "the mail memo"},
        {'r', IDM_COPY_URL, "https://mail.example/"},
    };
    for (const auto& c : cases) {
        pmtest::PressChar(Container(0), c.key, KC_ALT);
        pmtest::RunUntilIdle();
        EXPECT_EQ(pmtest::ClipboardText(), c.text) << c.key;
    }
    Select(Container(0), "Bank");
    for (const auto& c : cases) {
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), c.command));
        EXPECT_NE(pmtest::ClipboardText(), c.text) << c.command;
    }
    EXPECT_EQ(pmtest::ClipboardText(), "https://bank.example/");
}

TEST_F(AppTest, TheExpiredFilterShowsOnlyExpiredRecordsAndColoursThePage) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    const HWND cnr = Container(0);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SHOW_EXPIRED));
    // Bank expires in 2099; Shop is long past but takes no part.
    EXPECT_EQ(ShownDescriptions(cnr), Strings{"Mail"});
    EXPECT_EQ(Background(cnr), 0xFFAAFF);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SHOW_EXPIRED));
    EXPECT_EQ(ShownDescriptions(cnr), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_EQ(Background(cnr), -17);
    EXPECT_FALSE(Document().IsModified());
}

TEST_F(AppTest, ThePasswordButtonCyclesThroughThreeModes) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    const HWND button = ToolbarButtonList()->FindById(IDM_PASSWORD_DISPLAY)->Window();
    const auto image = [&](const char* name) {
        const std::string path = pmtest::ArtifactPath(std::string("shell-lock-") + name + ".png");
        EXPECT_TRUE(pmtest::GrabPng(button, path));
        return QImage(QString::fromStdString(path));
    };
    const QImage normal = image("normal");
    const LockState modes[] = {LockHide, LockNoDisp, LockNormal};
    QImage last;
    for (LockState mode : modes) {
        pmtest::ClickWindow(button);
        pmtest::RunUntilIdle();
        EXPECT_EQ(PageManager().PasswordDisplayMode(), mode);
        last = image(LockStateNames[mode]);
        if (mode != LockNormal) {
            EXPECT_NE(last, normal) << LockStateNames[mode];
        }
    }
    EXPECT_EQ(last, normal);
    EXPECT_TRUE(Document().IsModified());
}

TEST_F(AppTest, ViewCommandsSetTheShownPagesViewAndTheDetailsComeBackAsTheyWere) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    const auto rowOf = [this](std::size_t i) {
        QUERYRECORDRECT q{sizeof q, &Records(Container(0))[i]->core, FALSE, CMA_ICON | CMA_TEXT};
        RECTL r{};
        WinSendMsg(Container(0), CM_QUERYRECORDRECT, MPFROMP(&r), MPFROMP(&q));
        return std::vector<LONG>{r.xLeft, r.yBottom, r.xRight, r.yTop};
    };
    const std::vector<LONG> first = rowOf(0);
    const std::vector<LONG> second = rowOf(1);
    const struct {
        USHORT command;
        ULONG view;
    } cases[] = {
        {IDM_VIEW_ICON, CV_ICON | CA_DETAILSVIEWTITLES},
        // The details view the page was made with: small icons and rows.
        {IDM_VIEW_DETAIL, CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), c.command));
        EXPECT_EQ(ViewOf(Container(0)) & (CV_ICON | CV_DETAIL | CV_MINI | CA_DETAILSVIEWTITLES),
                  c.view)
            << c.command;
    }
    pmtest::RunUntilIdle();
    EXPECT_EQ(rowOf(0), first);
    EXPECT_EQ(rowOf(1), second);
}

TEST_F(AppTest, PageDescriptionsInTheMainMenuButNamesInTheContextMenu) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_USE_DESCRIPTION_YES));
    EXPECT_EQ(MenuItems(IDM_COPY_TO), (Strings{"3000 Web sites", "3001 "}));
    EXPECT_EQ(MenuItems(IDM_MOVE_TO), (Strings{"4000 Web sites", "4001 "}));
    EXPECT_TRUE(Checked(IDM_USE_DESCRIPTION_YES));
    EXPECT_FALSE(Checked(IDM_USE_DESCRIPTION_NO));
    EXPECT_TRUE(PageManager().UsePageDescriptionInMenus());

    ContainerRecord* mail = Select(Container(0), "Mail");
    pmtest::PopupMenuSeen seen;
    pmtest::DismissPopupMenu(&seen);
    ASSERT_TRUE(pmtest::RightClickRecord(Container(0), &mail->core));
    pmtest::RunUntilIdle();
    ASSERT_EQ(seen.count, 1);
    ASSERT_NE(seen.menu, NULLHANDLE);
    char text[64] = {};
    WinSendMsg(seen.menu, MM_QUERYITEMTEXT, MPFROM2SHORT(IDM_COPY_TO_FIRST, sizeof text),
               MPFROMP(text));
    EXPECT_STREQ(text, "Web");
    WinSendMsg(seen.menu, MM_QUERYITEMTEXT, MPFROM2SHORT(4001, sizeof text), MPFROMP(text));
    EXPECT_STREQ(text, "Home");

    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_USE_DESCRIPTION_NO));
    EXPECT_EQ(MenuItems(IDM_COPY_TO), (Strings{"3000 Web", "3001 Home"}));
    EXPECT_TRUE(Checked(IDM_USE_DESCRIPTION_NO));
    EXPECT_FALSE(Checked(IDM_USE_DESCRIPTION_YES));
}

TEST_F(AppTest, TheSettingsDialogChangesTheBackupOptionsUntilTheEnd) {
    ASSERT_TRUE(Start());
    pmtest::AnswerDialog([this](HWND dlg) {
        pmtest::ClickWindow(WinWindowFromID(dlg, IDC_SETTINGS_USEPATH));
        const HWND path = WinWindowFromID(dlg, IDC_SETTINGS_PATH);
        WinSetFocus(HWND_DESKTOP, path);
        pmtest::ClearText(path);
        pmtest::TypeText(path, dir / "backups");
        WinSendDlgItemMsg(dlg, IDC_SETTINGS_GENERATIONS, SPBM_SETCURRENTVALUE, MPFROMLONG(7),
                          MPVOID);
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SETTINGS));
    EXPECT_EQ(BackupGenerations, 7);
    EXPECT_TRUE(PageManager().UseBackupFolder());
    EXPECT_EQ(PageManager().BackupFolder(), dir / "backups");
    EXPECT_FALSE(FileExists(settingsFile));

    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    const std::string text = ReadBytes(settingsFile);
    EXPECT_NE(text.find("Generation=7\r\nisUsePath=1\r\nisUseStatus=0\r\npath=" + dir / "backups"),
              std::string::npos)
        << text;
}

TEST_F(AppTest, ProgramsAreStartedWithOneArgument) {
    WriteDataFile(
        dir / "keys.xml",
        DataFile("<Page name=\"Web\"><Style Application=\"" + launcher +
                 "\"/>"
                 "<Item description=\"Mail\" URL=\"https://mail.example/?a=1&amp;b=2 x\"/>"
                 "</Page>"));
    ASSERT_TRUE(Start({"keys.xml"}));
    // Without a selection nothing starts.
    const HWND execute = ToolbarButtonList()->FindById(IDM_EXECUTE_PROGRAM)->Window();
    pmtest::ClickWindow(execute);
    pmtest::RunUntilIdle();
    EXPECT_TRUE(Launched(300).empty());
    Select(Container(0), "Mail");
    pmtest::ClickWindow(execute);
    pmtest::RunUntilIdle();
    EXPECT_EQ(Launched(), Strings{"https://mail.example/?a=1&b=2 x"});
    EXPECT_EQ(GetCurrentDir(), dir.Path());
    DeleteFile(launchedFile);

    // A second window: the application's own program, without an argument, told where this
    // window is so that it opens beside it; this document is not changed by it.
    Document().ClearModified();
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_NEW_WINDOW));
    EXPECT_EQ(Launched(), Strings{"(no arguments)"});
    EXPECT_FALSE(Document().IsModified());
    SWP frame{};
    WinQueryWindowPos(Frame(), &frame);
    EXPECT_EQ(ReadBytes(dir / "bin/cascade.txt"),
              std::to_string(frame.x) + " " + std::to_string(frame.y) + " " +
                  std::to_string(frame.cx) + " " + std::to_string(frame.cy) + "\n");
    EXPECT_EQ(std::getenv(kCascadeVariable), nullptr);
}

TEST_F(AppTest, ASecondWindowStartsBelowAndRightOfTheFirstAndAlwaysOnTheScreen) {
    // Beside the first: 32 pixels right of it and down.
    setenv(kCascadeVariable, "100 300 400 300", 1);
    ASSERT_TRUE(Start());
    SWP frame{};
    WinQueryWindowPos(Frame(), &frame);
    EXPECT_EQ((std::vector<LONG>{frame.x, frame.y, frame.cx, frame.cy}),
              (std::vector<LONG>{132, 268, 400, 300}));
    EXPECT_EQ(std::getenv(kCascadeVariable), nullptr);
    SWP desktop{};
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    Stop();

    // Past the bottom of the screen the cascade starts again at the top left; a saved place
    // off the screen is brought onto it.
    const struct {
        const char* name;
        bool cascade;
        std::string from;
    } cases[] = {{"past the bottom", true, "100 10 400 300"},
                 {"a saved place off the screen", false,
                  "[window]\r\nx=-900\r\ny=" + std::to_string(desktop.cy + 500) +
                      "\r\nWidth=500\r\nHeight=400\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cascade) {
            setenv(kCascadeVariable, c.from.c_str(), 1);
        } else {
            WriteBytes(settingsFile, c.from);
        }
        ASSERT_TRUE(Start());
        WinQueryWindowPos(Frame(), &frame);
        EXPECT_GE(frame.x, 0);
        EXPECT_GE(frame.y, 0);
        EXPECT_LE(frame.x + frame.cx, desktop.cx);
        EXPECT_LE(frame.y + frame.cy, desktop.cy);
        EXPECT_LT(frame.x, 40);
        EXPECT_GT(frame.y + frame.cy, desktop.cy - 40);
        Stop();
        DeleteFile(settingsFile);
    }
}

// --- the page window ---------------------------------------------------------------------

TEST_F(AppTest, InPlaceEditsFollowTheBlankAndLastUpdateRules) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    const HWND cnr = Container(0);
    ContainerRecord* mail = Records(cnr)[0];
    // The page's columns are in their natural order: position i shows field i.
    const auto column = [&](std::int32_t field) {
        return ColumnAt(static_cast<PFIELDINFO>(PVOIDFROMMR(WinSendMsg(
                            cnr, CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST)))),
                        field);
    };

    ASSERT_TRUE(pmtest::EditInPlace(cnr, &mail->core, column(FieldUser), " "));
    pmtest::RunUntilIdle();
    EXPECT_STREQ(mail->Field(FieldUser), "----");
    EXPECT_STREQ(mail->Field(FieldLastUpdate), "2020/01/02");
    EXPECT_TRUE(Document().IsModified());

    ASSERT_TRUE(pmtest::EditInPlace(cnr, &mail->core, column(FieldPassword), "mail-pw"));
    EXPECT_STREQ(mail->Field(FieldLastUpdate), "2020/01/02");
    ASSERT_TRUE(pmtest::EditInPlace(cnr, &mail->core, column(FieldPassword), "new-pw"));
    EXPECT_STREQ(mail->Field(FieldPassword), "new-pw");
    EXPECT_EQ(mail->Field(FieldLastUpdate), Today());

    ASSERT_TRUE(pmtest::EditInPlace(cnr, &mail->core, column(FieldDescription), "Webmail"));
    EXPECT_STREQ(mail->Field(FieldDescription), "Webmail");
    // Escape keeps what was there.
    pmtest::EditInPlace(cnr, &mail->core, column(FieldUser), "mallory", false);
    EXPECT_STREQ(mail->Field(FieldUser), "----");
    // The dates are not edited in place.
    EXPECT_FALSE(pmtest::EditInPlace(cnr, &mail->core, column(FieldExpiryDate), "2030/01/01") &&
                 std::string(mail->Field(FieldExpiryDate)) == "2030/01/01");
}

TEST_F(AppTest, ContextMenuCommandsReachTheMainWindow) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    const HWND cnr = Container(0);
    ContainerRecord* bank = Select(cnr, "Bank");

    pmtest::AnswerPopupMenu(IDM_POPUP_COPY_USER);
    ASSERT_TRUE(pmtest::RightClickRecord(cnr, &bank->core));
    pmtest::RunUntilIdle();
    EXPECT_EQ(pmtest::ClipboardText(), "bob");
    EXPECT_FALSE(Document().IsModified());

    pmtest::AnswerPopupMenu(IDM_POPUP_SORT_DESCRIPTION);
    ASSERT_TRUE(pmtest::RightClickRecord(cnr, &bank->core));
    pmtest::RunUntilIdle();
    EXPECT_EQ(Descriptions(cnr), (Strings{"Bank", "Mail", "Shop"}));

    // Move in the page window: modified only after something moved.
    pmtest::AnswerPopupMenu(4001);
    ASSERT_TRUE(pmtest::RightClickRecord(cnr, &bank->core));
    pmtest::RunUntilIdle();
    EXPECT_EQ(Descriptions(cnr), (Strings{"Mail", "Shop"}));
    EXPECT_EQ(Descriptions(Container(1)), (Strings{"Router", "Bank"}));
    EXPECT_TRUE(Document().IsModified());

    ContainerRecord* mail = Select(cnr, "Mail");
    pmtest::AnswerPopupMenu(IDM_POPUP_DELETE_RECORD);
    ASSERT_TRUE(pmtest::RightClickRecord(cnr, &mail->core));
    pmtest::RunUntilIdle();
    EXPECT_EQ(Descriptions(cnr), Strings{"Shop"});

    // Where no record is, the short menu: a new record.
    pmtest::PopupMenuSeen seen;
    pmtest::AnswerPopupMenu(IDM_POPUP_NEW_RECORD, &seen);
    pmtest::ContextMenuKey(cnr);
    pmtest::RunUntilIdle();
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(Descriptions(cnr).size(), 2u);
}

TEST_F(AppTest, EnterOrADoubleClickOpensTheRecordDialog) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    const HWND cnr = Container(0);
    ContainerRecord* shop = Select(cnr, "Shop");
    std::string shown;
    pmtest::AnswerDialog([&](HWND dlg) {
        char text[64] = {};
        WinQueryDlgItemText(dlg, IDC_RECORD_USER, sizeof text, text);
        shown = text;
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_CANCEL));
    });
    ASSERT_TRUE(pmtest::DoubleClickRecord(cnr, &shop->core));
    pmtest::RunUntilIdle();
    EXPECT_EQ(shown, "carol");

    pmtest::AnswerDialog([&](HWND dlg) {
        const HWND user = WinWindowFromID(dlg, IDC_RECORD_USER);
        WinSetFocus(HWND_DESKTOP, user);
        pmtest::ClearText(user);
        pmtest::TypeText(user, "dave");
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    pmtest::PressKey(cnr, VK_NEWLINE);
    pmtest::RunUntilIdle();
    EXPECT_STREQ(shop->Field(FieldUser), "dave");
    EXPECT_TRUE(Document().IsModified());
}

TEST_F(AppTest, ThePageButtonConfiguresTheShownPage) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    pmtest::AnswerDialog([](HWND dlg) {
        const HWND name = WinWindowFromID(dlg, IDC_PAGE_NAME);
        WinSetFocus(HWND_DESKTOP, name);
        pmtest::ClearText(name);
        pmtest::TypeText(name, "Mail accounts");
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    // The button keeps no hold on the mouse that the dialog needs.
    pmtest::ClickWindow(ToolbarButtonList()->FindById(IDM_CONFIGURE_PAGE)->Window());
    pmtest::RunUntilIdle();
    EXPECT_EQ(TabText(Notebook(), PageManager().Page(0)->PageId()), "Mail accounts");
    EXPECT_EQ(MenuItems(IDM_COPY_TO), (Strings{"3000 Mail accounts", "3001 Home"}));
    EXPECT_TRUE(Document().IsModified());
}

// --- open and save -----------------------------------------------------------------------

TEST_F(AppTest, OpenFileHereWhenEmptyElseInASecondWindow) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start());
    pmtest::AnswerFileDialog(dir / "keys.xml");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_OPEN));
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "keys.xml");
    EXPECT_EQ(PageCount(), 2u);
    EXPECT_TRUE(Launched(200).empty());

    pmtest::AnswerFileDialog(dir / "other.crp");
    pmtest::ClickWindow(ToolbarButtonList()->FindById(IDM_OPEN)->Window());
    pmtest::RunUntilIdle();
    EXPECT_EQ(Launched(), Strings{dir / "other.crp"});
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "keys.xml");
    EXPECT_EQ(PageCount(), 2u);
}

TEST_F(AppTest, OpeningACrpNameWithAnEmptyPassPhraseReadsTheXmlBesideIt) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start());
    pmtest::AnswerFileDialog(dir / "keys.crp");
    AnswerPassPhrase("");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_OPEN));
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "keys.xml");
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_FALSE(Document().IsEncrypted());
}

TEST_F(AppTest, CancelInTheFileDialogChangesNothing) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    for (const USHORT command : {IDM_OPEN, IDM_SAVE_AS, IDM_IMPORT, IDM_EXPORT}) {
        pmtest::CancelFileDialog();
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), command));
        EXPECT_EQ(Title(), "CorvaneMini-----keys.xml") << command;
        EXPECT_EQ(PageCount(), 2u) << command;
        EXPECT_TRUE(Document().IsModified()) << command;
    }
    // OK with only the filter in the name field is no choice either.
    pmtest::AnswerFileDialog("*.crp;*.xml");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_EQ(Title(), "CorvaneMini-----keys.xml");
    EXPECT_EQ(ReadBytes(dir / "keys.xml"), DataFile(kSmallFile));
}

TEST_F(AppTest, TheFirstSaveOfAnUnnamedDocumentAsksWhereAndHowThenSavesWithoutQuestions) {
    const HomeFolderIs home(dir.Path());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::FileDialogSeen seen;
    pmtest::AnswerFileDialog(dir / "first.crp", &seen);
    AnswerNewPassPhrase("first phrase");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
    EXPECT_EQ(pmtest::PendingAnswers(), 0u);
    EXPECT_EQ(seen.title, "Save as");
    EXPECT_EQ(seen.button, "Save");
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.folder, dir.Path());
    EXPECT_EQ(seen.proposed, "new.crp");
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "first.crp");
    EXPECT_TRUE(Document().IsEncrypted());
    EXPECT_FALSE(Document().IsModified());
    ASSERT_TRUE(FileExists(dir / "first.crp"));
    EXPECT_FALSE(FileExists("new.xml"));
    EXPECT_FALSE(FileExists("WORKFILE.xml"));

    // Saving it again asks nothing: it is the document's own file.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
    EXPECT_FALSE(Document().IsModified());
    EXPECT_TRUE(FileExists(dir / "first.BK1"));

    // Save as, Export and Import say what they do; Save as proposes the file itself.
    pmtest::FileDialogSeen saveAs;
    pmtest::CancelFileDialog(&saveAs);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_EQ(saveAs.proposed, "first.crp");
    EXPECT_EQ(saveAs.folder, dir.Path());
    const struct {
        USHORT command;
        const char* title;
        bool save;
    } flows[] = {{IDM_SAVE_AS, "Save as", true},
                 {IDM_EXPORT, "Export", true},
                 {IDM_IMPORT, "Import", false}};
    for (const auto& f : flows) {
        pmtest::FileDialogSeen other;
        pmtest::CancelFileDialog(&other);
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), f.command));
        EXPECT_EQ(other.count, 1) << f.title;
        EXPECT_EQ(other.title, f.title);
        EXPECT_EQ(other.save, f.save) << f.title;
    }
    pmtest::FileDialogSeen open;
    pmtest::CancelFileDialog(&open);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_OPEN));
    EXPECT_EQ(open.title, "Open");
}

TEST_F(AppTest, TheDocumentsOwnFileIsSavedWithoutTheOverwriteQuestionAnyOtherAsks) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    WriteDataFile(dir / "other.xml", DataFile("<Page name=\"Other\"/>"));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));

    // The file it was opened from: no question (one would fail the test), written, a backup.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
    EXPECT_FALSE(Document().IsModified());
    EXPECT_NE(ReadBytes(dir / "keys.xml").find("New Record"), std::string::npos);
    EXPECT_TRUE(FileExists(dir / "keys.BK1"));

    // Another program changed it since: that is asked instead, and No writes nothing.
    const std::string theirs = DataFile("<Page name=\"Theirs\"/>");
    WriteDataFile(dir / "keys.xml", theirs);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::MessageBoxSeen changed;
    pmtest::AnswerMessageBox(MBID_NO, &changed);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
    EXPECT_EQ(changed.text, "The file \"keys.xml\" was changed by another program since it "
                            "was opened. Overwrite it?");
    EXPECT_EQ(ReadBytes(dir / "keys.xml"), theirs);
    EXPECT_TRUE(Document().IsModified());
    pmtest::AnswerMessageBox(MBID_YES, &changed);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
    EXPECT_EQ(changed.count, 2);
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(ReadBytes(dir / "keys.BK1"), theirs);

    // Save as onto another existing file asks; declined: the former name, still modified.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerFileDialog(dir / "other.xml");
    pmtest::AnswerMessageBox(MBID_NO, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_EQ(seen.text, "A file by that name exists! Overwrite?");
    EXPECT_EQ(Title(), "CorvaneMini-----keys.xml");
    EXPECT_EQ(Document().GetFileName(), "keys.xml");
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(ReadBytes(dir / "other.xml"), DataFile("<Page name=\"Other\"/>"));

    // Save as onto its own file asks too: a name chosen in the file dialog is any name.
    pmtest::AnswerFileDialog(dir / "keys.xml");
    pmtest::AnswerMessageBox(MBID_YES, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_EQ(seen.count, 2);
    EXPECT_FALSE(Document().IsModified());

    // The close check still asks when there are changes; Yes saves without the question.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    EXPECT_EQ(seen.text, "Do you want to save this file?");
    EXPECT_FALSE(QuitPosted());
    pmtest::AnswerMessageBox(MBID_YES, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    EXPECT_EQ(seen.count, 4);
    EXPECT_TRUE(QuitPosted());
    EXPECT_EQ(Descriptions(Container(0)).size(), 7u);
}

TEST_F(AppTest, ClosingAnUnsavedNewDocumentAsksAndYesChoosesWhereItGoes) {
    const HomeFolderIs home(dir.Path());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_YES, &seen);
    pmtest::CancelFileDialog();
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    EXPECT_EQ(seen.text, "Do you want to save this file?");
    // Cancel in the file dialog: nothing saved, so nothing ends.
    EXPECT_FALSE(QuitPosted());
    EXPECT_TRUE(Document().IsModified());

    pmtest::AnswerMessageBox(MBID_YES);
    pmtest::AnswerFileDialog(dir / "kept.xml");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    EXPECT_TRUE(QuitPosted());
    EXPECT_NE(ReadBytes(dir / "kept.xml").find("New Record"), std::string::npos);
}

TEST_F(AppTest, SaveAsEncryptedThenReopenWithThePassPhrase) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    pmtest::AnswerFileDialog(dir / "safe.crp");
    AnswerNewPassPhrase("correct horse");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "safe.crp");
    EXPECT_TRUE(Document().IsEncrypted());
    EXPECT_FALSE(Document().IsModified());
    ASSERT_TRUE(FileExists(dir / "safe.crp"));
    EXPECT_EQ(ReadBytes(dir / "safe.crp").find("<?xml"), std::string::npos);
    EXPECT_EQ(Title().find("correct horse"), std::string::npos);
    Stop();

    AnswerPassPhrase("correct horse");
    ASSERT_TRUE(Start({dir / "safe.crp"}));
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_EQ(ReadBytes(settingsFile).find("correct horse"), std::string::npos);
}

TEST_F(AppTest, SaveAsACrpNameWithAnEmptyPassPhraseWritesPlainXmlOnlyWhenConfirmed) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    // Declined: back in the prompt, which the user then leaves.
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerDialog([&seen](HWND dlg) {
        pmtest::AnswerMessageBox(MBID_NO, &seen);
        pmtest::PressKey(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), VK_NEWLINE);
        EXPECT_EQ(seen.count, 1);
        EXPECT_TRUE(WinIsWindowVisible(dlg));
        pmtest::PressKey(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), VK_ESC);
    });
    pmtest::AnswerFileDialog(dir / "plain.crp");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_NE(seen.text.find("plain.crp will not be encrypted"), std::string::npos) << seen.text;
    EXPECT_NE(seen.text.find("under the name plain.xml"), std::string::npos) << seen.text;
    EXPECT_FALSE(FileExists(dir / "plain.crp"));
    EXPECT_FALSE(FileExists(dir / "plain.xml"));

    pmtest::AnswerFileDialog(dir / "plain.crp");
    AnswerNewPassPhrase("");
    pmtest::AnswerMessageBox(MBID_YES);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "plain.xml");
    EXPECT_FALSE(FileExists(dir / "plain.crp"));
    EXPECT_EQ(ReadBytes(dir / "plain.xml").rfind("<?xml", 0), 0u);
}

TEST_F(AppTest, ANewPassPhraseIsTypedTwiceAndTwoDifferentOnesAreRefused) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    pmtest::MessageBoxSeen seen;
    std::string label;
    pmtest::AnswerDialog([&seen, &label](HWND dlg) {
        char text[256] = {};
        WinQueryDlgItemText(dlg, IDC_NEWPASS_FILE, sizeof text, text);
        label = text;
        pmtest::TypeText(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), "horse battery");
        pmtest::PressKey(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), VK_TAB);
        pmtest::TypeText(WinWindowFromID(dlg, IDC_NEWPASS_SECOND), "horse batery");
        pmtest::AnswerMessageBox(MBID_OK, &seen);
        pmtest::PressKey(WinWindowFromID(dlg, IDC_NEWPASS_SECOND), VK_NEWLINE);
        // Refused: both fields empty again, the first one focused, the dialog still open.
        char first[64] = {};
        WinQueryDlgItemText(dlg, IDC_NEWPASS_FIRST, sizeof first, first);
        EXPECT_STREQ(first, "");
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, IDC_NEWPASS_FIRST));
        pmtest::TypeText(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), "horse battery");
        pmtest::PressKey(WinWindowFromID(dlg, IDC_NEWPASS_FIRST), VK_TAB);
        pmtest::TypeText(WinWindowFromID(dlg, IDC_NEWPASS_SECOND), "horse battery");
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    pmtest::AnswerFileDialog(dir / "twice.crp");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_EQ(label, "Pass phrase for twice.crp");
    EXPECT_EQ(seen.text, "The two pass phrases differ. Type the same pass phrase in both fields.");
    EXPECT_EQ(Document().GetPassPhrase(), "horse battery");
    Stop();
    // The one typed twice opens it; the prompt names the file.
    pmtest::AnswerDialog([&label](HWND dlg) {
        char text[256] = {};
        WinQueryDlgItemText(dlg, IDC_PASSPHRASE_FILE, sizeof text, text);
        label = text;
        pmtest::TypeText(WinWindowFromID(dlg, IDC_PASSPHRASE_ENTRY), "horse battery");
        pmtest::PressKey(WinWindowFromID(dlg, IDC_PASSPHRASE_ENTRY), VK_NEWLINE);
    });
    ASSERT_TRUE(Start({dir / "twice.crp"}));
    EXPECT_EQ(label, "Pass phrase for twice.crp");
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
}

TEST_F(AppTest, CancelAtThePromptNeverWritesPlainTextUnderACrpName) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    for (const USHORT command : {IDM_SAVE_AS, IDM_EXPORT}) {
        pmtest::AnswerFileDialog(dir / "secret.crp");
        CancelNewPassPhrase();
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), command)) << command;
        EXPECT_FALSE(FileExists(dir / "secret.crp")) << command;
        EXPECT_EQ(Title(), "CorvaneMini-----keys.xml") << command;
        EXPECT_FALSE(Document().IsEncrypted()) << command;
        EXPECT_TRUE(Document().IsModified()) << command;
    }

    // An encrypted document keeps its pass phrase at Cancel and is written encrypted.
    pmtest::AnswerFileDialog(dir / "safe.crp");
    AnswerNewPassPhrase("first phrase");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    pmtest::AnswerFileDialog(dir / "copy.crp");
    CancelNewPassPhrase();
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXPORT));
    ASSERT_TRUE(FileExists(dir / "copy.crp"));
    EXPECT_EQ(ReadBytes(dir / "copy.crp").find("<?xml"), std::string::npos);
}

TEST_F(AppTest, ExportWritesACopyAndLeavesTheDocumentAsItWas) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::AnswerFileDialog(dir / "copy.crp");
    AnswerNewPassPhrase("export phrase");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXPORT));
    EXPECT_TRUE(FileExists(dir / "copy.crp"));
    EXPECT_EQ(Title(), "CorvaneMini-----keys.xml");
    EXPECT_EQ(Document().GetFileName(), "keys.xml");
    EXPECT_FALSE(Document().IsEncrypted());
    EXPECT_TRUE(Document().IsModified());

    // An unnamed document keeps its first title too.
    Stop();
    ASSERT_TRUE(Start());
    pmtest::AnswerFileDialog(dir / "blank.xml");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXPORT));
    EXPECT_TRUE(FileExists(dir / "blank.xml"));
    EXPECT_EQ(Title(), "Corvane1.5");
    EXPECT_EQ(Document().GetFileName(), "");
}

TEST_F(AppTest, ImportAppendsThePagesAndRenamesTheDocument) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    WriteDataFile(dir / "more.xml",
                  DataFile("<Page name=\"More\"><Item description=\"X\"/></Page>"));
    ASSERT_TRUE(Start({"keys.xml"}));
    pmtest::AnswerFileDialog(dir / "more.xml");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_IMPORT));
    ASSERT_EQ(PageCount(), 3u);
    EXPECT_EQ(Descriptions(Container(2)), Strings{"X"});
    EXPECT_EQ(Title(), "CorvaneMini-----new.xml");
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(MenuItems(IDM_COPY_TO), (Strings{"3000 Web", "3001 Home", "3002 More"}));
}

// --- encrypted files and failed opens --------------------------------------------------------

TEST_F(AppTest, AWrongPassPhraseLeavesThePreviousDocumentAndItsFile) {
    WriteDataFile(dir / "other.crp", DataFile(kSmallFile), "other");
    const std::string other = ReadBytes(dir / "other.crp");
    // A document of the user's own with no records yet, so that Open reads into this window.
    ASSERT_TRUE(Start());
    pmtest::AnswerFileDialog(dir / "mine.crp");
    AnswerNewPassPhrase("mine");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    ASSERT_TRUE(Enciphered(dir / "mine.crp", "mine"));

    for (const char* name : {"other.crp", "missing.crp"}) {
        pmtest::AnswerFileDialog(dir / name);
        AnswerPassPhrase("wrong");
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_OPEN));
        EXPECT_EQ(seen.text, std::string(name) == "other.crp"
                                 ? "The pass phrase is wrong, or the file is damaged."
                                 : "Invalid file name! Use a different file name");
        EXPECT_EQ(seen.title, "Error Message");
        EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "mine.crp") << name;
        EXPECT_EQ(Document().GetFileName(), dir / "mine.crp") << name;
        EXPECT_TRUE(Document().IsEncrypted()) << name;
        EXPECT_EQ(Document().GetPassPhrase(), "mine") << name;
        EXPECT_EQ(PageCount(), 1u) << name;
        EXPECT_EQ(TabText(Notebook(), PageManager().Page(0)->PageId()), "Blank") << name;
    }

    // The next save writes the user's own file (no question: it is the document's own),
    // under the user's own pass phrase.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
    EXPECT_TRUE(Enciphered(dir / "mine.crp", "mine"));
    EXPECT_NE(ReadBytes(dir / "mine.crp").size(), ReadBytes(dir / "mine.BK1").size());
    EXPECT_EQ(ReadBytes(dir / "other.crp"), other);

    // Nor does an unnamed document take the name of a file it could not open.
    Stop();
    ASSERT_TRUE(Start());
    pmtest::AnswerFileDialog(dir / "other.crp");
    AnswerPassPhrase("wrong");
    pmtest::AnswerMessageBox(MBID_CANCEL);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_OPEN));
    EXPECT_EQ(Title(), "Corvane1.5");
    EXPECT_EQ(Document().GetFileName(), "");
}

TEST_F(AppTest, NoOpenThatDidNotHappenHereLeavesTheFileToBeWrittenInTheClear) {
    WriteDataFile(dir / "keys.crp", DataFile(kSmallFile), "pass");
    WriteDataFile(dir / "other.xml", DataFile(kSmallFile));
    WriteBytes(settingsFile, "[RecentUse]\r\nRecentFile1=" + dir / "other.xml" + "\r\n");
    AnswerPassPhrase("pass");
    ASSERT_TRUE(Start({dir / "keys.crp"}));
    const std::function<void()> ways[] = {
        [] { pmtest::CancelFileDialog(); },
        [&] { pmtest::AnswerFileDialog(dir / "other.xml"); }, // to a second window
    };
    for (const auto& way : ways) {
        way();
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_OPEN));
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
        // The save asks nothing: a question would show the file's encryption in doubt.
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
        EXPECT_TRUE(Document().IsEncrypted());
        EXPECT_TRUE(Enciphered(dir / "keys.crp", "pass"));
    }
    // A recent file, while records are shown, goes to a second window too.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECENT_FIRST));
    EXPECT_EQ(Launched(), Strings{dir / "other.xml"});
    // Export in the clear leaves the document as it was.
    pmtest::AnswerFileDialog(dir / "copy.xml");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXPORT));
    EXPECT_EQ(ReadBytes(dir / "copy.xml").rfind("<?xml", 0), 0u);
    // And the close check's Yes.
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::AnswerMessageBox(MBID_YES);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    ASSERT_TRUE(QuitPosted());
    EXPECT_TRUE(Enciphered(dir / "keys.crp", "pass"));
    EXPECT_EQ(Records(Container(0)).size(), 6u) << "the saves were of these records";
}

TEST_F(AppTest, ADeclinedOverwriteInSaveAsKeepsThePassPhrase) {
    WriteDataFile(dir / "keys.crp", DataFile(kSmallFile), "mine");
    WriteDataFile(dir / "taken.crp", DataFile(kSmallFile), "theirs");
    AnswerPassPhrase("mine");
    ASSERT_TRUE(Start({dir / "keys.crp"}));
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    pmtest::AnswerFileDialog(dir / "taken.crp");
    AnswerNewPassPhrase("typed for the other");
    pmtest::AnswerMessageBox(MBID_NO);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE_AS));
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "keys.crp");
    EXPECT_EQ(Document().GetPassPhrase(), "mine");

    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
    EXPECT_TRUE(Enciphered(dir / "keys.crp", "mine"));
    EXPECT_TRUE(Enciphered(dir / "taken.crp", "theirs"));
}

TEST_F(AppTest, ALegacyFileIsUpgradedOnlyWhenTheUserAgrees) {
    WriteDataFile(dir / "old.crp", DataFile(kSmallFile), "pass", true);
    const auto strong = [&] {
        const std::string bytes = ReadBytes(dir / "old.crp");
        return StartsWithStrongMagic(bytes.data(), bytes.size());
    };
    for (const ULONG answer : {MBID_NO, MBID_YES}) {
        AnswerPassPhrase("pass");
        ASSERT_TRUE(Start({dir / "old.crp"}));
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(answer, &seen);
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SAVE));
        EXPECT_EQ(seen.text.rfind("This file uses the old encryption", 0), 0u) << seen.text;
        EXPECT_EQ(strong(), answer == MBID_YES);
        EXPECT_TRUE(Enciphered(dir / "old.crp", "pass"));
        // Once a session: the close check's Yes asks only its own question.
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
        pmtest::AnswerMessageBox(MBID_YES);
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
        ASSERT_TRUE(QuitPosted());
        EXPECT_EQ(strong(), answer == MBID_YES);
        EXPECT_TRUE(Enciphered(dir / "old.crp", "pass"));
        Stop();
    }
    // Backups keep the form they were written in.
    EXPECT_TRUE(StartsWithStrongMagic(ReadBytes(dir / "old.BK1").data(), 8));
    EXPECT_FALSE(StartsWithStrongMagic(ReadBytes(dir / "old.BK2").data(), 8));
    EXPECT_TRUE(Enciphered(dir / "old.BK2", "pass"));
}

TEST_F(AppTest, BackupGenerationsOpenByWhatTheyHold) {
    WriteDataFile(dir / "keys.crp", DataFile(kSmallFile), "strong");
    ASSERT_TRUE(RenameFile(dir / "keys.crp", dir / "keys.BK1"));
    WriteDataFile(dir / "old.crp", DataFile(kSmallFile), "legacy", true);
    ASSERT_TRUE(RenameFile(dir / "old.crp", dir / "old.BK2"));

    // The strong magic asks for the pass phrase whatever the name.
    ASSERT_TRUE(Start());
    pmtest::AnswerFileDialog(dir / "keys.BK1");
    AnswerPassPhrase("strong");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_OPEN));
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "keys.BK1");
    EXPECT_TRUE(Document().IsEncrypted());
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    Stop();

    // Neither XML nor strong: offered as a legacy file; No opens nothing.
    for (const ULONG answer : {MBID_NO, MBID_YES}) {
        ASSERT_TRUE(Start());
        pmtest::AnswerFileDialog(dir / "old.BK2");
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(answer, &seen);
        if (answer == MBID_YES) {
            AnswerPassPhrase("legacy");
        }
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_OPEN));
        EXPECT_EQ(seen.text, DocumentMessage(IDMSG_OFFER_LEGACY_READ));
        EXPECT_EQ(seen.style, ULONG(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(Title(), answer == MBID_YES ? "CorvaneMini-----" + dir / "old.BK2"
                                              : std::string("Corvane1.5"));
        EXPECT_EQ(Records(Container(0)).size(), answer == MBID_YES ? 3u : 0u);
        EXPECT_EQ(Document().UsesLegacyEnvelope(), answer == MBID_YES);
        Stop();
    }
}

TEST_F(AppTest, AFailedImportSaysWhyAndChangesNothing) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    WriteDataFile(dir / "legacy.crp", DataFile(kSmallFile), "pass", true);
    WriteDataFile(dir / "strong.crp", DataFile(kSmallFile), "pass");
    WriteBytes(dir / "notes.txt", "not a data file\n");
    ASSERT_TRUE(Start({"keys.xml"}));
    // A file in no format Import reads says which formats it reads.
    const std::pair<const char*, std::string> cases[] = {
        {"legacy.crp", DocumentMessage(IDMSG_NOT_A_DATA_FILE)},
        {"strong.crp", DocumentMessage(IDMSG_IMPORT_ENCIPHERED)},
        {"notes.txt", exchange::UnknownFormatMessage(dir / "notes.txt")},
    };
    for (const auto& [name, message] : cases) {
        pmtest::AnswerFileDialog(dir / name);
        pmtest::MessageBoxSeen seen;
        pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_IMPORT));
        EXPECT_EQ(seen.text, message) << name;
        EXPECT_EQ(seen.title, "Error Message") << name;
        EXPECT_EQ(Title(), "CorvaneMini-----keys.xml") << name;
        EXPECT_EQ(Document().GetFileName(), "keys.xml") << name;
        EXPECT_FALSE(Document().IsModified()) << name;
        EXPECT_EQ(PageCount(), 2u) << name;
    }
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
    ASSERT_TRUE(QuitPosted());
    EXPECT_NE(ReadBytes(settingsFile).find("RecentFile1=" + dir / "keys.xml"), std::string::npos);
    EXPECT_EQ(ReadBytes(settingsFile).find("new.xml"), std::string::npos);
}

// --- recent files ------------------------------------------------------------------------

TEST_F(AppTest, ARecentFileOpensHereOrInASecondWindow) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    WriteBytes(settingsFile, "[RecentUse]\r\nRecentFile1=" + dir / "keys.xml" +
                                 "\r\nRecentFile2=" + dir / "gone.xml" + "\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECENT_FIRST));
    EXPECT_EQ(Title(), "CorvaneMini-----" + dir / "keys.xml");
    EXPECT_EQ(PageCount(), 2u);

    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECENT_FIRST + 1));
    EXPECT_EQ(Launched(), Strings{dir / "gone.xml"});
    EXPECT_EQ(PageCount(), 2u);
    Stop();

    // In an empty window the missing file is reported.
    ASSERT_TRUE(Start());
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECENT_FIRST + 1));
    EXPECT_EQ(seen.text, "Invalid file name! Use a different file name");
    EXPECT_EQ(Title(), "Corvane1.5");
}

TEST_F(AppTest, TheRecentListTakesTheDocumentAtTheEnd) {
    struct Case {
        const char* name;
        Strings stored;
        std::string open; // relative to the scratch folder; empty: no document
        Strings written;
    };
    const std::string a = dir / "a.xml", b = dir / "b.xml", c = dir / "c.xml", d = dir / "d.xml",
                      e = dir / "e.xml", f = dir / "f.xml";
    const Case cases[] = {
        {"no document", {a, b}, "", {a, b}},
        {"letter case", {a, b, c}, "C.xml", {dir / "C.xml", a, b}},
        {"full list, new name", {a, b, c, d, e}, "f.xml", {f, a, b, c, d}},
        {"full list, first again", {a, b, c, d, e}, "a.xml", {a, b, c, d}},
    };
    for (const Case& t : cases) {
        std::string text = "[RecentUse]\r\n";
        for (std::size_t i = 0; i < t.stored.size(); ++i) {
            text += "RecentFile" + std::to_string(i + 1) + "=" + t.stored[i] + "\r\n";
        }
        WriteBytes(settingsFile, text);
        std::vector<std::string> arguments;
        if (!t.open.empty()) {
            WriteDataFile(dir / t.open, DataFile("<Page name=\"P\"/>"));
            arguments.push_back(t.open);
        }
        ASSERT_TRUE(Start(arguments));
        ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_EXIT));
        ASSERT_TRUE(QuitPosted());
        Stop();
        TTextIniFile written(settingsFile);
        Strings entries;
        for (int n = 1; n <= 5; ++n) {
            const std::string entry =
                written.ReadText("RecentUse", "RecentFile" + std::to_string(n), "");
            if (!entry.empty()) {
                entries.push_back(entry);
            }
        }
        // A list that shrank leaves its last key behind.
        if (std::string(t.name) == "full list, first again") {
            EXPECT_EQ(entries.back(), e);
            entries.pop_back();
        }
        EXPECT_EQ(entries, t.written) << t.name;
        DeleteFile(settingsFile);
    }
}

// --- a picture for the README --------------------------------------------------------------

TEST_F(AppTest, ZZScreenshotOfTheMainWindow) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    WriteBytes(settingsFile, "[window]\r\nx=40\r\ny=40\r\nWidth=940\r\nHeight=400\r\n");
    ASSERT_TRUE(Start({"keys.xml"}));
    Select(Container(0), "Bank");
    // Passwords masked, as one would show the window to others.
    pmtest::ClickWindow(ToolbarButtonList()->FindById(IDM_PASSWORD_DISPLAY)->Window());
    pmtest::RunFor(100);
    const std::string path = pmtest::ArtifactPath("main-window.png");
    ASSERT_TRUE(pmtest::GrabPng(Frame(), path));
    EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
}

} // namespace
