// The settings dialog as the settings command runs it: the current backup options in, the
// user's choice out through the module's three values.

#include "../document/scratch.h"
#include "dialogs/securitysettings.h"
#include "dialogs/settings.h"
#include "dialogs/startup.h"
#include "document/owner.h"
#include "document_core/backup.h"
#include "fixture.h"
#include "resources/dialog_ids.h"

#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

// The backup options as the page manager holds them.
class Options : public CvDocumentOwnerClass {
public:
    void BuildTree(CvXMLDocClass&) override {}
    LockState PasswordDisplayMode() const override { return LockNormal; }
    bool UseBackupFolder() const override { return use; }
    std::string BackupFolder() const override { return folder; }

    // The two fields are independent: a folder may be set while use is false, as the first test
    // below does to show that the dialog goes by the flag.
    bool use = false;
    std::string folder;
};

// A buffer length of 0 makes SPBM_QUERYVALUE write a LONG through the pointer instead of text.
// SPBQ_DONOTUPDATE asks for the current value without taking over what is typed in the field, so
// looking does not change the control.
LONG SpinShows(HWND dlg) {
    LONG value = 0;
    WinSendDlgItemMsg(dlg, IDC_SETTINGS_GENERATIONS, SPBM_QUERYVALUE, MPFROMP(&value),
                      MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
    return value;
}

bool Enabled(HWND dlg, ULONG id) {
    return WinIsWindowEnabled(Item(dlg, id)) != FALSE;
}

// Sets up what the dialog procedure reads, SettingsSource and BackupGenerations, and the module
// values it writes when OK is pressed. All of these are globals, so each test starts from the
// values set here and then changes options or BackupGenerations before calling Run.
class SettingsDialogTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        InitializeDialogs();
        SettingsSource = &options;
        savedGenerations = BackupGenerations;
        BackupGenerations = 4;
        // Neither -1 nor "untouched" is a result these tests expect from OK, so a value that still
        // holds one of them after Run shows that the dialog wrote nothing there.
        SettingsUseFlag = -1;
        SettingsGenerations = -1;
        std::strcpy(SettingsPathBuffer, "untouched");
    }
    void TearDown() override {
        // SettingsSource points at a member of this fixture and is cleared before that member goes
        // away. The generations are put back because the global outlives the test.
        SettingsSource = nullptr;
        BackupGenerations = savedGenerations;
        DialogsTest::TearDown();
    }

    // WinDlgBox returns only once the dialog is dismissed, so the script has to be handed over
    // before the call and has to end by clicking OK or Cancel itself. The result is the dialog's
    // own: the tests expect 1 after OK and 0 after Cancel.
    ULONG Run(std::function<void(HWND)> script) {
        pmtest::AnswerDialog(std::move(script));
        return WinDlgBox(HWND_DESKTOP, frame, SettingsDialog, NULLHANDLE, IDD_SETTINGS, nullptr);
    }

    Options options;
    std::int32_t savedGenerations = 4;
};

// With the flag off the known folder is not shown, yet OK still copies the field's text. The
// buffer then holds the template's "Backup path" rather than a folder, and only SettingsUseFlag
// being 0 tells the two cases apart.
TEST_F(SettingsDialogTest, WithTheOptionOffTheDisabledFieldShowsItsTemplateTextAndOkStoresIt) {
    options.folder = "/srv/backups"; // kept by the page manager, but not in use
    EXPECT_EQ(Run([](HWND dlg) {
                  EXPECT_EQ(TextOf(dlg), "Corvane Mini Properties");
                  EXPECT_FALSE(Enabled(dlg, IDC_SETTINGS_PATH));
                  EXPECT_EQ(TextOf(Item(dlg, IDC_SETTINGS_PATH)), "Backup path");
                  EXPECT_EQ(
                      WinSendDlgItemMsg(dlg, IDC_SETTINGS_USEPATH, BM_QUERYCHECK, MPVOID, MPVOID),
                      MRFROMLONG(0));
                  EXPECT_EQ(SpinShows(dlg), 4);
                  pmtest::ClickWindow(Item(dlg, DID_OK));
              }),
              1u);
    EXPECT_EQ(SettingsUseFlag, 0);
    EXPECT_EQ(SettingsGenerations, 4);
    EXPECT_STREQ(SettingsPathBuffer, "Backup path");
}

TEST_F(SettingsDialogTest, WithTheOptionOnTheStoredPathShowsInAnEnabledField) {
    options.use = true;
    options.folder = "/srv/backups";
    BackupGenerations = 7;
    EXPECT_EQ(Run([](HWND dlg) {
                  EXPECT_TRUE(Enabled(dlg, IDC_SETTINGS_PATH));
                  EXPECT_EQ(TextOf(Item(dlg, IDC_SETTINGS_PATH)), "/srv/backups");
                  // With the option on, the path field has the focus as soon as the dialog is up,
                  // without the script setting it.
                  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Item(dlg, IDC_SETTINGS_PATH));
                  EXPECT_EQ(SpinShows(dlg), 7);
                  Retype(Item(dlg, IDC_SETTINGS_PATH), "/home/me/old copies");
                  pmtest::ClickWindow(Item(dlg, DID_OK));
              }),
              1u);
    EXPECT_EQ(SettingsUseFlag, 1);
    EXPECT_EQ(SettingsGenerations, 7);
    EXPECT_STREQ(SettingsPathBuffer, "/home/me/old copies");
}

TEST_F(SettingsDialogTest, TheCheckBoxEnablesAndDisablesTheFieldAtOnce) {
    EXPECT_EQ(Run([](HWND dlg) {
                  // Options::use starts false, so the three toggles run on, off, on. That leaves
                  // the field enabled for typing and the flag at 1 after OK.
                  pmtest::ClickWindow(Item(dlg, IDC_SETTINGS_USEPATH));
                  EXPECT_TRUE(Enabled(dlg, IDC_SETTINGS_PATH));
                  pmtest::ClickWindow(Item(dlg, IDC_SETTINGS_USEPATH));
                  EXPECT_FALSE(Enabled(dlg, IDC_SETTINGS_PATH));
                  // With the space bar, as a keyboard user ticks it.
                  WinSetFocus(HWND_DESKTOP, Item(dlg, IDC_SETTINGS_USEPATH));
                  pmtest::PressChar(Item(dlg, IDC_SETTINGS_USEPATH), ' ');
                  EXPECT_TRUE(Enabled(dlg, IDC_SETTINGS_PATH));
                  Retype(Item(dlg, IDC_SETTINGS_PATH), "/backups");
                  pmtest::ClickWindow(Item(dlg, DID_OK));
              }),
              1u);
    EXPECT_EQ(SettingsUseFlag, 1);
    EXPECT_STREQ(SettingsPathBuffer, "/backups");
}

TEST_F(SettingsDialogTest, TheGenerationsStayWithinFourToNine) {
    struct Case {
        const char* name;
        std::int32_t stored;
        std::function<void(HWND)> act;
        std::int32_t taken;
    };
    // Both helpers return a script that runs later, inside the dialog, so they capture their
    // arguments by value; a reference to a parameter would dangle by then.
    auto spin = [](USHORT vk, int times) {
        return [vk, times](HWND dlg) {
            const HWND s = Item(dlg, IDC_SETTINGS_GENERATIONS);
            WinSetFocus(HWND_DESKTOP, s);
            for (int i = 0; i < times; ++i) {
                pmtest::PressKey(s, vk);
            }
        };
    };
    auto type = [](const char* text) {
        return [text](HWND dlg) { Retype(Item(dlg, IDC_SETTINGS_GENERATIONS), text); };
    };
    // The arrows stop at the limits and do not wrap: 8 with three steps up gives 9, not 5. Text
    // that is out of range or no number leaves the stored value. Those rows start from 5, not 4 or
    // 9, so that keeping the old value can be told from clamping 3 up to 4 or 12 down to 9.
    const Case cases[] = {
        {"down from 4", 4, spin(VK_DOWN, 2), 4}, {"up from 4", 4, spin(VK_UP, 3), 7},
        {"up past 9", 8, spin(VK_UP, 3), 9},     {"typed 6", 4, type("6"), 6},
        {"typed 12", 5, type("12"), 5},          {"typed 3", 5, type("3"), 5},
        {"typed text", 5, type("x"), 5},
    };
    for (const Case& c : cases) {
        BackupGenerations = c.stored;
        EXPECT_EQ(Run([&](HWND dlg) {
                      c.act(dlg);
                      pmtest::ClickWindow(Item(dlg, DID_OK));
                  }),
                  1u)
            << c.name;
        EXPECT_EQ(SettingsGenerations, c.taken) << c.name;
    }
}

TEST_F(SettingsDialogTest, ADroppedFolderReplacesTheWholeText) {
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "keep").c_str(), 0755), 0);
    // A plain file beside the folder, used below to show that the field takes a dropped object
    // without asking for a directory.
    WriteBytes(scratch / "notes.txt", "x");
    options.use = true;
    options.folder = "/some/where/else";
    EXPECT_EQ(Run([&](HWND dlg) {
                  const HWND field = Item(dlg, IDC_SETTINGS_PATH);
                  EXPECT_TRUE(pmtest::DropFiles(field, 5, 5, {scratch / "keep"}));
                  EXPECT_EQ(TextOf(field), scratch / "keep");
                  // Any object is taken as it is, the first of several.
                  EXPECT_TRUE(pmtest::DropFiles(field, 5, 5, {"notes.txt", scratch / "keep"}));
                  // The first of the two names wins, and although it was given bare the field is
                  // expected to hold its full path in the scratch folder. The text of the earlier
                  // drop is replaced, not added to.
                  EXPECT_EQ(TextOf(field), scratch / "notes.txt");
                  pmtest::ClickWindow(Item(dlg, DID_OK));
              }),
              1u);
    EXPECT_STREQ(SettingsPathBuffer, (scratch / "notes.txt").c_str());
}

TEST_F(SettingsDialogTest, APathOf4095CharactersCanBeTypedWhole) {
    // One slash and 4094 letters make 4095 characters, which with the closing zero fill 4096
    // bytes. The script types 4098 characters, and the last three, "xyz", must be dropped without
    // harming the rest.
    const std::string longPath = "/" + std::string(4094, 'p');
    options.use = true;
    EXPECT_EQ(Run([&](HWND dlg) {
                  const HWND field = Item(dlg, IDC_SETTINGS_PATH);
                  Retype(field, longPath + "xyz");
                  pmtest::ClickWindow(Item(dlg, DID_OK));
              }),
              1u);
    EXPECT_EQ(std::string(SettingsPathBuffer), longPath);
}

TEST_F(SettingsDialogTest, TheSecurityGroupShowsTheOptionsGivenAndTakesTheUsersOwn) {
    // Unlike the backup options, these three globals serve both ways: the dialog shows what they
    // hold and OK overwrites them, so the test sets them itself before each run.
    SettingsClipboardSeconds = 10;
    SettingsLockMinutes = 5;
    SettingsLockWithScreen = 1;
    const auto shows = [](HWND dlg, ULONG id) {
        LONG value = -1;
        WinSendDlgItemMsg(dlg, id, SPBM_QUERYVALUE, MPFROMP(&value),
                          MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
        return value;
    };
    EXPECT_EQ(Run([&shows](HWND dlg) {
                  EXPECT_EQ(shows(dlg, IDC_SETTINGS_CLIPBOARDSECONDS), 10);
                  EXPECT_EQ(shows(dlg, IDC_SETTINGS_LOCKMINUTES), 5);
                  EXPECT_EQ(WinSendDlgItemMsg(dlg, IDC_SETTINGS_LOCKWITHSCREEN, BM_QUERYCHECK,
                                              MPVOID, MPVOID),
                            MRFROMLONG(1));
                  // Zero is a valid entry here and must come back as 0, not as the old 10. The
                  // click further down clears a box that was ticked, so the last value goes from 1
                  // to 0.
                  Retype(Item(dlg, IDC_SETTINGS_CLIPBOARDSECONDS), "0");
                  Retype(Item(dlg, IDC_SETTINGS_LOCKMINUTES), "45");
                  pmtest::ClickWindow(Item(dlg, IDC_SETTINGS_LOCKWITHSCREEN));
                  pmtest::ClickWindow(Item(dlg, DID_OK));
              }),
              1u);
    EXPECT_EQ(SettingsClipboardSeconds, 0);
    EXPECT_EQ(SettingsLockMinutes, 45);
    EXPECT_EQ(SettingsLockWithScreen, 0);
    // Cancel reads nothing.
    SettingsLockMinutes = 30;
    EXPECT_EQ(Run([](HWND dlg) {
                  Retype(Item(dlg, IDC_SETTINGS_LOCKMINUTES), "1");
                  pmtest::ClickWindow(Item(dlg, DID_CANCEL));
              }),
              0u);
    EXPECT_EQ(SettingsLockMinutes, 30);
}

TEST_F(SettingsDialogTest, CancelReturnsZero) {
    options.use = true;
    options.folder = "/srv/backups";
    EXPECT_EQ(Run([](HWND dlg) {
                  // Both the path and the check box are changed before Cancel, so the starting
                  // values checked afterwards prove that edits are thrown away and not merely
                  // absent.
                  Retype(Item(dlg, IDC_SETTINGS_PATH), "/elsewhere");
                  pmtest::ClickWindow(Item(dlg, IDC_SETTINGS_USEPATH));
                  pmtest::ClickWindow(Item(dlg, DID_CANCEL));
              }),
              0u);
    // Nothing was read from the dialog.
    EXPECT_STREQ(SettingsPathBuffer, "untouched");
    EXPECT_EQ(SettingsGenerations, -1);
}

TEST_F(SettingsDialogTest, LaidOutAsItsTemplateSays) {
    options.use = true;
    options.folder = "/home/me/corvane-backups";
    BackupGenerations = 6;
    Run([](HWND dlg) {
        Screenshot(dlg, "dialog-settings.png");
        SWP path{};
        SWP check{};
        SWP pathGroup{};
        SWP spin{};
        SWP spinGroup{};
        SWP ok{};
        SWP cancel{};
        WinQueryWindowPos(Item(dlg, IDC_SETTINGS_PATH), &path);
        WinQueryWindowPos(Item(dlg, IDC_SETTINGS_USEPATH), &check);
        WinQueryWindowPos(Item(dlg, IDC_SETTINGS_PATHGROUP), &pathGroup);
        WinQueryWindowPos(Item(dlg, IDC_SETTINGS_GENERATIONS), &spin);
        WinQueryWindowPos(Item(dlg, IDC_SETTINGS_GENERATIONSGROUP), &spinGroup);
        WinQueryWindowPos(Item(dlg, DID_OK), &ok);
        WinQueryWindowPos(Item(dlg, DID_CANCEL), &cancel);
        // The field and its check box side by side inside the upper group, the spin button
        // inside the lower one, the buttons below both.
        EXPECT_LT(path.x + path.cx, check.x);
        // The field and the check box may differ in height, so their middles are compared instead
        // of their lower edges, with 2 pixels of slack for rounding.
        const LONG pathMiddle = path.y + path.cy / 2;
        const LONG checkMiddle = check.y + check.cy / 2;
        EXPECT_NEAR(pathMiddle, checkMiddle, 2);
        for (const SWP& inner : {path, check}) {
            EXPECT_GE(inner.x, pathGroup.x);
            EXPECT_LE(inner.x + inner.cx, pathGroup.x + pathGroup.cx);
            EXPECT_GE(inner.y, pathGroup.y);
            EXPECT_LE(inner.y + inner.cy, pathGroup.y + pathGroup.cy);
        }
        EXPECT_GE(spin.y, spinGroup.y);
        EXPECT_LE(spin.y + spin.cy, spinGroup.y + spinGroup.cy);
        // Window positions have their origin at the bottom left and y grows upwards, so y + cy is
        // a top edge. The lower group's top must lie under the upper group's bottom, and the top
        // of OK under the lower group's bottom.
        EXPECT_LT(spinGroup.y + spinGroup.cy, pathGroup.y);
        EXPECT_LT(ok.y + ok.cy, spinGroup.y);
        EXPECT_LT(ok.x + ok.cx, cancel.x);
        EXPECT_EQ(TextOf(Item(dlg, DID_CANCEL)), "Cancel");
        pmtest::ClickWindow(Item(dlg, DID_CANCEL));
    });
}

} // namespace
