// Dialogs from templates, message boxes and the file dialog, answered by the scripted user.

#include "fixture.h"
#include "pm/detail/core.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Runs modal dialogs, message boxes and file dialogs without a person. A test first queues an
// answer with a pmtest call and then makes the blocking Win call, whose loop carries the answer
// out; a loop that finds no answer is reported and cancelled, so that order matters. DialogProc
// records what it receives in g_seen, which SetUp resets and tests read once the loop has ended.
// SetUp also registers two templates by id and builds the owner frame that the dialogs open over.
constexpr ULONG kDialog = 1700;
constexpr ULONG kName = 1701;
constexpr ULONG kSecret = 1702;
constexpr ULONG kCheck = 1703;
constexpr ULONG kApply = 1704;
constexpr ULONG kLabel = 1705;
constexpr ULONG kDefaultDialog = 1710;

// Order matters here. The WS_TABSTOP items from kName to DID_CANCEL are the exact sequence the Tab
// test expects, and kLabel must stand right before kName because its mnemonic moves the focus to
// the control after it. Leaving out BS_DEFAULT is deliberate too: the Enter test needs a dialog
// where Enter in an entry field does nothing. The four numbers are x, y, width and height in
// dialog units, measured from the lower left.
constexpr DialogItem kItems[] = {
    {kLabel, WC_STATIC, "~Name", SS_TEXT | DT_MNEMONIC | WS_VISIBLE, 4, 60, 40, 9},
    {kName, WC_ENTRYFIELD, "", ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE, 50, 60, 100, 9},
    {kSecret, WC_ENTRYFIELD, "", ES_MARGIN | ES_UNREADABLE | WS_TABSTOP | WS_VISIBLE, 50, 44, 100,
     9},
    {kCheck, WC_BUTTON, "~Remember", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 50, 28, 80, 10},
    {kApply, WC_BUTTON, "~Apply", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 110, 6, 40, 14},
    {DID_OK, WC_BUTTON, "OK", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 10, 6, 40, 14},
    {DID_CANCEL, WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 60, 6, 40, 14},
    {0, WC_STATIC, "Group", SS_GROUPBOX | WS_VISIBLE, 2, 0, 160, 80},
};
// The size of 170 by 90 is in dialog units and is checked after conversion to pixels, so changing
// it means changing that test.
constexpr DialogTemplate kTemplate = {
    kDialog, "Test Dialog", 0, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 10, 10, 170, 90, kItems};

// Differs from kItems in having a BS_DEFAULT button, so Enter in the entry field has something to
// press.
constexpr DialogItem kDefaultItems[] = {
    {kName, WC_ENTRYFIELD, "", ES_MARGIN | WS_TABSTOP | WS_VISIBLE, 10, 40, 100, 9},
    {DID_OK, WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 10, 6, 40, 14},
};
constexpr DialogTemplate kDefaultTemplate = {
    kDefaultDialog, "Defaults", 0, FCF_TITLEBAR | FCF_DLGBORDER, 0, 0, 130, 60, kDefaultItems};

// Kept in a global because DialogProc is a plain function and has no fixture to write to.
struct Seen {
    // The last argument of WinDlgBox, as it arrived in the second parameter of WM_INITDLG.
    void* param = nullptr;
    HWND initFocus = NULLHANDLE;
    std::string name;
    // Ids of the WM_COMMAND messages DialogProc received, in order of arrival, whether or not it
    // handled them.
    std::vector<ULONG> commands;
    // Starts true, the wrong answer for its test, so that a callback that never ran shows up as a
    // failure.
    bool ownerEnabledDuring = true;
    // Filled in by the test before the dialog opens, so the callback can ask about the frame while
    // the loop runs.
    HWND owner = NULLHANDLE;
};
Seen g_seen;

// Handles OK itself and stops Apply; the rest, Cancel included, goes on to WinDefDlgProc, which
// does the dismissing for Cancel.
MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        g_seen.param = PVOIDFROMMP(mp2);
        g_seen.initFocus = HWNDFROMMP(mp1);
        // 4095 plus the terminating zero makes the 4096 bytes of the buffer used for DID_OK below.
        WinSendDlgItemMsg(hwnd, kName, EM_SETTEXTLIMIT, MPFROMSHORT(4095), MPVOID);
        // FALSE says that the procedure has not moved the focus, so the dialog keeps its own
        // choice, which the first test expects to be kName.
        return MRFROMLONG(FALSE);
    case WM_COMMAND: {
        const ULONG id = SHORT1FROMMP(mp1);
        g_seen.commands.push_back(id);
        if (id == DID_OK) {
            char buffer[4096];
            WinQueryDlgItemText(hwnd, kName, sizeof buffer, buffer);
            // Copied into the string because buffer ends with this block, while the test reads the
            // name after the dialog is gone.
            g_seen.name = buffer;
            WinDismissDlg(hwnd, DID_OK);
            return nullptr;
        }
        // Stopping the command here keeps the dialog open whatever default processing would do;
        // the Enter test goes on using the dialog after pressing Apply.
        if (id == kApply) {
            return nullptr;
        }
        break;
    }
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogTest : public PmTest {
protected:
    // Leaves a visible owner at 100,100 of size 500 by 400, the position the centring test
    // compares with.
    void SetUp() override {
        PmTest::SetUp();
        // The global outlives the fixture, so without this the commands of one test would still be
        // in the list for the next.
        g_seen = Seen{};
        RegisterDialogResource(kTemplate);
        RegisterDialogResource(kDefaultTemplate);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_TASKLIST;
        WinRegisterClass(hab, "Test.Client", PlainProc, 0, 4);
        // The client's handle comes back through the last argument. Tests pass client as the
        // dialog's owner but check the enabled state and the centring on frame, the top-level
        // window around it.
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Test.Client", "Owner", 0, NULLHANDLE,
                                   5, &client);
        WinSetWindowPos(frame, NULLHANDLE, 100, 100, 500, 400, SWP_SIZE | SWP_MOVE | SWP_SHOW);
    }

    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

TEST_F(DialogTest, ScriptedUserTypesIntoTheDialogAndPressesOk) {
    int param = 7;
    g_seen.owner = frame;
    pmtest::AnswerDialog([](HWND dlg) {
        // Has to be read in here, while the modal loop runs; once WinDlgBox returns the frame is
        // enabled again.
        g_seen.ownerEnabledDuring = WinIsWindowEnabled(g_seen.owner) != FALSE;
        // The label comes first in the template but is no tab stop, so the focus starts on the
        // entry field.
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, kName));
        pmtest::TypeText(WinWindowFromID(dlg, kName), "Alice");
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    // Blocks until DialogProc calls WinDismissDlg, and returns the value given there.
    const ULONG result = WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, &param);
    EXPECT_EQ(result, DID_OK);
    // Compares addresses: the pointer itself must reach the procedure, and the 7 behind it plays
    // no part.
    EXPECT_EQ(g_seen.param, &param);
    EXPECT_NE(g_seen.initFocus, NULLHANDLE);
    EXPECT_EQ(g_seen.name, "Alice");
    // Nothing left in the queue shows that the dialog used up the answer.
    EXPECT_EQ(pmtest::PendingAnswers(), 0u);
    // The owner's window is disabled only while the dialog runs.
    EXPECT_FALSE(g_seen.ownerEnabledDuring);
    EXPECT_TRUE(WinIsWindowEnabled(frame));
}

int g_captureLost = 0;
// CountCaptureLost forwards through this pointer, so it must hold the client's former procedure
// before another message arrives.
PFNWP g_beforeCaptureCounter = nullptr;
MRESULT CountCaptureLost(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CAPTURELOST) {
        ++g_captureLost;
        return nullptr;
    }
    return g_beforeCaptureCounter(hwnd, msg, mp1, mp2);
}

// The count climbs by one for each loss: 1 after the dialog, 2 after the message box, 3 when the
// frame takes the capture. Releasing it with NULLHANDLE leaves it at 3.
TEST_F(DialogTest, AModalLoopTakesThePointerCaptureFromWhoeverHeldItAndTellsThem) {
    // A toolbar button under the pointer holds the capture; the box it leads to may have an
    // owner (a dialog) or none (the application's message boxes).
    g_captureLost = 0;
    g_beforeCaptureCounter = WinSubclassWindow(client, CountCaptureLost);
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, client));
    pmtest::AnswerDialog([](HWND dlg) {
        // The capture is already free when the answer runs; otherwise the click on OK would go to
        // the client instead of the button.
        EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);
        pmtest::TypeText(WinWindowFromID(dlg, kName), "Bob");
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr), DID_OK);
    EXPECT_EQ(g_seen.name, "Bob");
    EXPECT_EQ(g_captureLost, 1);
    // Ending the loop does not hand the capture back, which is why the test sets it again before
    // the next step.
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);

    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, client));
    pmtest::AnswerMessageBox(MBID_NO);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Save?", "Warning Message", 0, MB_YESNO),
              MBID_NO);
    EXPECT_EQ(g_captureLost, 2);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), NULLHANDLE);

    // Another window taking the capture tells the holder too; giving it up tells nobody.
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, client));
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, frame));
    EXPECT_EQ(g_captureLost, 3);
    WinSetCapture(HWND_DESKTOP, NULLHANDLE);
    EXPECT_EQ(g_captureLost, 3);
}

TEST_F(DialogTest, EscapeAndTheCloseButtonCancel) {
    pmtest::AnswerDialog([](HWND dlg) { pmtest::PressKey(WinWindowFromID(dlg, kName), VK_ESC); });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr),
              DID_CANCEL);
    pmtest::AnswerDialog([](HWND dlg) {
        // The window manager's close button.
        pm::detail::FindWindow(dlg)->widget->close();
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr),
              DID_CANCEL);
    // One DID_CANCEL from each dialog: the close button takes the same WM_COMMAND route as Escape.
    // g_seen is not reset between the two runs.
    EXPECT_EQ(g_seen.commands, (std::vector<ULONG>{DID_CANCEL, DID_CANCEL}));
}

TEST_F(DialogTest, TabMovesBetweenTabStopsInTemplateOrder) {
    // Static so that the callback can use it without a capture, and cleared because it would keep
    // its contents if the test were repeated.
    static std::vector<ULONG> order;
    order.clear();
    pmtest::AnswerDialog([](HWND dlg) {
        // The focus is noted before Tab is pressed, so six passes record the six stops and the
        // last Tab moves from DID_CANCEL back to kName.
        for (int i = 0; i < 6; ++i) {
            const HWND focus = WinQueryFocus(HWND_DESKTOP);
            order.push_back(WinQueryWindowUShort(focus, QWS_ID));
            pmtest::PressKey(focus, VK_TAB);
        }
        pmtest::PressKey(WinQueryFocus(HWND_DESKTOP), VK_TAB, KC_SHIFT);
        order.push_back(WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID));
        // No control has the id 5, so getting it back shows that the result is the value passed
        // here and not a button's id.
        WinDismissDlg(dlg, 5);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr), 5u);
    // The sixth Tab wraps round to the first stop; Shift+Tab goes back to the last.
    EXPECT_EQ(order,
              (std::vector<ULONG>{kName, kSecret, kCheck, kApply, DID_OK, DID_CANCEL, DID_CANCEL}));
}

TEST_F(DialogTest, EnterPressesTheFocusedOrTheDefaultButtonAndMnemonicsReachControls) {
    pmtest::AnswerDialog([](HWND dlg) {
        // No default button, focus in an entry field: Enter does nothing.
        pmtest::PressKey(WinWindowFromID(dlg, kName), VK_NEWLINE);
        // With the focus on a button, Enter presses that button. DialogProc swallows the kApply
        // command, so the same dialog serves for the mnemonics below.
        WinSetFocus(HWND_DESKTOP, WinWindowFromID(dlg, kApply));
        pmtest::PressKey(WinWindowFromID(dlg, kApply), VK_ENTER);
        // Alt+R presses "~Remember"; Alt+N puts the focus after the "~Name" label.
        pmtest::PressChar(WinWindowFromID(dlg, kApply), 'r', KC_ALT);
        EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(dlg, kCheck, BM_QUERYCHECK, MPVOID, MPVOID)), 1u);
        // Sent to whichever control has the focus now, since the test makes no assumption about
        // where Alt+R left it.
        pmtest::PressChar(WinQueryFocus(HWND_DESKTOP), 'n', KC_ALT);
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, kName));
        // From inside an entry field too, and the letter is not typed.
        pmtest::PressChar(WinWindowFromID(dlg, kName), 'n', KC_ALT);
        char text[8];
        WinQueryDlgItemText(dlg, kName, sizeof text, text);
        EXPECT_STREQ(text, "");
        WinDismissDlg(dlg, DID_CANCEL);
    });
    WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr);
    // A single entry also shows that the first Enter sent no command and that ticking the check
    // box sent none.
    EXPECT_EQ(g_seen.commands, (std::vector<ULONG>{kApply}));

    pmtest::AnswerDialog(
        [](HWND dlg) { pmtest::PressKey(WinWindowFromID(dlg, kName), VK_NEWLINE); });
    // WinDefDlgProc serves as the whole procedure, so it is the default processing that ends the
    // dialog with the button's id.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, WinDefDlgProc, NULLHANDLE, kDefaultDialog, nullptr),
              DID_OK);
}

TEST_F(DialogTest, ControlsSitWhereTheTemplateSaysInDialogUnits) {
    pmtest::AnswerDialog([](HWND dlg) {
        const QFontMetricsF fm(QApplication::font());
        // A horizontal unit is a quarter of the average letter width, taken over 52 letters, and a
        // vertical unit is an eighth of the font height. With an average of 8 pixels and a height
        // of 16, both are 2 pixels and the box is 340 by 180.
        const double dx = fm.horizontalAdvance(QStringLiteral(
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                          52.0 / 4.0;
        const double dy = fm.height() / 8.0;
        SWP ok{};
        SWP cancel{};
        SWP group{};
        SWP box{};
        WinQueryWindowPos(WinWindowFromID(dlg, DID_OK), &ok);
        WinQueryWindowPos(WinWindowFromID(dlg, DID_CANCEL), &cancel);
        WinQueryWindowPos(WinWindowFromID(dlg, 0), &group);
        WinQueryWindowPos(dlg, &box);
        EXPECT_EQ(group.x, std::lround(2 * dx));
        EXPECT_EQ(group.y, 0); // the origin is the lower left
        EXPECT_EQ(group.cy, std::lround(80 * dy));
        // The two positions are rounded separately, so rounding the difference could be one off.
        // With dx at 1.75 this gives 105 - 18 = 87, while 50 * 1.75 = 87.5 would round to 88.
        EXPECT_EQ(cancel.x - ok.x, std::lround(60 * dx) - std::lround(10 * dx));
        EXPECT_EQ(box.cx, std::lround(170 * dx));
        EXPECT_EQ(box.cy, std::lround(90 * dy));
        // The entry field keeps its text area and is tall enough for the font.
        SWP name{};
        WinQueryWindowPos(WinWindowFromID(dlg, kName), &name);
        EXPECT_GE(name.cy, fm.height());
        WinDismissDlg(dlg, DID_CANCEL);
    });
    WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr);
}

TEST_F(DialogTest, ADialogOpensCentredOnItsOwnersWindow) {
    SWP box{};
    // Capturing box by reference works because the callback runs inside WinDlgBox, while box is
    // still alive.
    pmtest::AnswerDialog([&box](HWND dlg) {
        WinQueryWindowPos(dlg, &box);
        WinDismissDlg(dlg, DID_CANCEL);
    });
    WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr);
    SWP owner{};
    WinQueryWindowPos(frame, &owner);
    // The owner's centre is 350,300. One pixel of tolerance covers what integer halving loses when
    // the dialog's size is odd.
    EXPECT_LE(std::abs(box.x + box.cx / 2 - (owner.x + owner.cx / 2)), 1);
    EXPECT_LE(std::abs(box.y + box.cy / 2 - (owner.y + owner.cy / 2)), 1);

    // An owner near the screen's corner: the dialog stays on the screen.
    WinSetWindowPos(frame, NULLHANDLE, -300, -200, 400, 300, SWP_MOVE | SWP_SIZE);
    pmtest::AnswerDialog([&box](HWND dlg) {
        WinQueryWindowPos(dlg, &box);
        WinDismissDlg(dlg, DID_CANCEL);
    });
    WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr);
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
}

// No template has the id 4242. The two calls report it differently, DID_ERROR against NULLHANDLE,
// and no answer is queued because no loop should start.
TEST_F(DialogTest, AnUnknownTemplateGivesAnError) {
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, 4242, nullptr), DID_ERROR);
    EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, client, DialogProc, NULLHANDLE, 4242, nullptr), NULLHANDLE);
}

TEST_F(DialogTest, ALoadedDialogRunsLaterAndMessagesPostedMeanwhileAreDispatched) {
    static bool posted = false;
    posted = false;
    // Without captures the lambda converts to a window procedure pointer, which is why posted has
    // to be static.
    auto proc = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        if (msg == WM_USER + 5) {
            posted = true;
            WinDismissDlg(hwnd, 9);
            return nullptr;
        }
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    };
    const HWND dlg = WinLoadDlg(HWND_DESKTOP, client, proc, NULLHANDLE, kDialog, nullptr);
    ASSERT_NE(dlg, NULLHANDLE);
    // Loading creates the window but leaves it hidden until WinProcessDlg runs it.
    EXPECT_FALSE(WinIsWindowVisible(dlg));
    // The answer only posts, so the dialog can end only if its loop goes on to dispatch the
    // message to proc.
    pmtest::AnswerDialog([](HWND d) { WinPostMsg(d, WM_USER + 5, MPVOID, MPVOID); });
    EXPECT_EQ(WinProcessDlg(dlg), 9u);
    EXPECT_TRUE(posted);
    // WinProcessDlg leaves the window in existence, so the code that loaded the dialog has to
    // destroy it.
    EXPECT_TRUE(WinDestroyWindow(dlg));
}

TEST_F(DialogTest, MessageBoxAnswersTheButtonPressedAndShowsItsTexts) {
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_NO, &seen);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "A file by that name exists! Overwrite?",
                            "Warning Message", 0, MB_YESNO | MB_ICONQUESTION),
              MBID_NO);
    EXPECT_EQ(seen.text, "A file by that name exists! Overwrite?");
    EXPECT_EQ(seen.title, "Warning Message");
    EXPECT_EQ(seen.style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seen.count, 1);

    // Pairs a style with one of the buttons it shows. MB_YESNOCANCEL appears twice, so that the
    // result must follow the button and not just the style.
    const struct {
        ULONG style;
        ULONG answer;
    } cases[] = {{MB_OK, MBID_OK},           {MB_CANCEL | MB_ERROR, MBID_CANCEL},
                 {MB_YESNOCANCEL, MBID_YES}, {MB_YESNOCANCEL, MBID_CANCEL},
                 {MB_OKCANCEL, MBID_OK},     {MB_RETRYCANCEL, MBID_RETRY}};
    for (const auto& c : cases) {
        pmtest::AnswerMessageBox(c.answer, &seen);
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, "text", nullptr, 0, c.style), c.answer);
        EXPECT_EQ(seen.title, "Error"); // no caption
        EXPECT_EQ(seen.owner, frame);
    }
}

TEST_F(DialogTest, AMessageBoxFromInsideADialogNestsItsOwnLoop) {
    static ULONG inner = 0;
    pmtest::AnswerDialog([](HWND dlg) {
        // Queued while the outer dialog is already carrying out its own answer, so it is there for
        // the inner loop. That loop must finish before WinDismissDlg ends the outer one.
        pmtest::AnswerMessageBox(MBID_YES);
        inner = WinMessageBox(HWND_DESKTOP, dlg, "Sure?", "Question", 0, MB_YESNO);
        WinDismissDlg(dlg, DID_OK);
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr), DID_OK);
    EXPECT_EQ(inner, MBID_YES);
}

TEST_F(DialogTest, AModalLoopWithoutAnswerIsReportedAndCancelled) {
    static std::vector<std::string> reports;
    reports.clear();
    // Collects the reports in a list, so that an unanswered loop does not fail this test.
    pmtest::EnableScriptedUser([](const std::string& what) { reports.push_back(what); });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Nobody answers", "T", 0, MB_OKCANCEL),
              MBID_CANCEL);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, DialogProc, NULLHANDLE, kDialog, nullptr),
              DID_CANCEL);
    // Installed before ASSERT_EQ, which leaves the function on failure and would otherwise keep
    // the collecting reporter in place.
    pmtest::EnableScriptedUser([](const std::string& what) { ADD_FAILURE() << what; });
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("message box"), std::string::npos);
    EXPECT_NE(reports[1].find("dialog"), std::string::npos);
}

TEST_F(DialogTest, FileDialogGivesTheChosenNameOrLeavesTheFilterAfterCancel) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_OPEN_DIALOG | FDS_CENTER | FDS_PRELOAD_VOLINFO;
    // The filter goes in through the same field that brings the chosen name back.
    std::strcpy(fd.szFullFile, "*.crp;*.xml");
    pmtest::CancelFileDialog();
    // The return value is set even after a cancel; only lReturn tells which way the dialog ended.
    EXPECT_NE(WinFileDlg(HWND_DESKTOP, frame, &fd), NULLHANDLE);
    EXPECT_EQ(fd.lReturn, static_cast<LONG>(DID_CANCEL));
    EXPECT_STREQ(fd.szFullFile, "*.crp;*.xml");

    const std::string name = pmtest::ArtifactPath("chosen-by-test.crp");
    // The second call reuses fd as it stands, so it depends on the cancel having left the filter
    // alone.
    pmtest::AnswerFileDialog(name);
    WinFileDlg(HWND_DESKTOP, frame, &fd);
    EXPECT_EQ(fd.lReturn, static_cast<LONG>(DID_OK));
    EXPECT_EQ(std::string(fd.szFullFile), name);
    EXPECT_TRUE(WinIsWindowEnabled(frame));
}

TEST_F(DialogTest, FileDialogOffersTheTypeListAndTellsWhichTypeWasLeftSelected) {
    char csv[] = "CSV (*.csv)";
    char json[] = "JSON (*.json)";
    PSZ types[] = {csv, json, nullptr};
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_OPEN_DIALOG;
    fd.papszITypeList = types;
    const std::string name = pmtest::ArtifactPath("typed.json");
    // Pairs the type picked in the dialog with the pointer expected in pszIType. "All files (*)"
    // is not in the caller's list, so it gives a null pointer.
    const std::pair<const char*, PSZ> cases[] = {
        {"JSON (*.json)", json}, {"CSV (*.csv)", csv}, {"All files (*)", nullptr}, {"", json}};
    for (const auto& [chosen, expected] : cases) {
        // The dialog writes to both fields, so they are set again for each case.
        std::strcpy(fd.szFullFile, "*.crp;*.xml");
        fd.pszIType = json; // selected first; "" leaves it so
        pmtest::AnswerFileDialog(name, chosen);
        WinFileDlg(HWND_DESKTOP, frame, &fd);
        EXPECT_EQ(fd.lReturn, static_cast<LONG>(DID_OK));
        EXPECT_EQ(std::string(fd.szFullFile), name);
        // Compares pointers, not text: the result must be the caller's own string from the list.
        EXPECT_EQ(fd.pszIType, expected) << chosen;
    }
}

} // namespace
