// The scripted user's own rules: a modal loop it cannot answer, and an answer a test leaves
// unused, fail the test.

#include "fixture.h"
#include "os/files.h"

#include <cstdio>
#include <gtest/gtest-spi.h>
#include <string>

namespace {

constexpr ULONG kDialog = 5700;

constexpr DialogItem kItems[] = {
    {DID_OK, WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP | WS_VISIBLE, 10, 6, 40, 14},
};
constexpr DialogTemplate kTemplate = {
    kDialog, "Scripted", 0, FCF_TITLEBAR | FCF_DLGBORDER, 0, 0, 100, 40, kItems};

class ScriptedUserTest : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        RegisterDialogResource(kTemplate);
    }
};

TEST_F(ScriptedUserTest, ALoopItCannotAnswerFailsTheTestAndEndsAsCancelled) {
    ULONG box = 0;
    // The macro catches the expected failure, and fails itself unless the statement gives exactly
    // one with this text. Its non-fatal form may use locals such as box.
    EXPECT_NONFATAL_FAILURE(
        box = WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Go on?", "Q", 0, MB_OKCANCEL),
        "no answer was queued for a message box");
    EXPECT_EQ(box, MBID_CANCEL);

    pmtest::MessageBoxSeen seen;
    // MBID_YES is 6, and a box with MB_OKCANCEL has no such button. The box is still recorded in
    // seen.
    pmtest::AnswerMessageBox(MBID_YES, &seen);
    EXPECT_NONFATAL_FAILURE(
        box = WinMessageBox(HWND_DESKTOP, NULLHANDLE, "Go on?", "Q", 0, MB_OKCANCEL),
        "the message box has no button for the answer 6: \"Go on?\"");
    EXPECT_EQ(box, MBID_CANCEL);
    EXPECT_EQ(seen.count, 1);

    ULONG dialog = 0;
    EXPECT_NONFATAL_FAILURE(
        dialog = WinDlgBox(HWND_DESKTOP, NULLHANDLE, WinDefDlgProc, NULLHANDLE, kDialog, nullptr),
        "no answer was queued for a dialog");
    // The template has only an OK button, so this result cannot come from a click.
    EXPECT_EQ(dialog, DID_CANCEL);
    // A script that does nothing: the dialog is still open when it returns.
    pmtest::AnswerDialog([](HWND) {});
    EXPECT_NONFATAL_FAILURE(
        dialog = WinDlgBox(HWND_DESKTOP, NULLHANDLE, WinDefDlgProc, NULLHANDLE, kDialog, nullptr),
        "the dialog's script left the dialog open");
    EXPECT_EQ(dialog, DID_CANCEL);

    TRACKINFO ti{};
    ti.cxBorder = ti.cyBorder = 1;
    ti.cxGrid = ti.cyGrid = 1;
    ti.rclTrack = RECTL{100, 100, 110, 110};
    ti.rclBoundary = RECTL{0, 0, 400, 400};
    ti.ptlMaxTrackSize = POINTL{400, 400};
    ti.fs = TF_MOVE;
    // Starts as TRUE, so the FALSE below has to come from WinTrackRect.
    BOOL tracked = TRUE;
    pmtest::AnswerTrack([] {});
    EXPECT_NONFATAL_FAILURE(tracked = WinTrackRect(HWND_DESKTOP, NULLHANDLE, &ti),
                            "the tracking script left the tracking running");
    EXPECT_FALSE(tracked);
    // The answers that failed were used up all the same; one left over would fail this test at its
    // end.
    EXPECT_EQ(pmtest::PendingAnswers(), 0u);
}

// Run by the test below in a process of its own, where it fails.
TEST_F(ScriptedUserTest, DISABLED_LeavesAnAnswerUnused) {
    // No dialog opens here, so the answer stays queued.
    pmtest::AnswerDialog([](HWND) {});
}

TEST(ScriptedUser, AnAnswerLeftUnusedFailsTheTestThatLeftIt) {
    // The quotes keep a path with spaces whole, and 2>&1 brings the error output into the pipe
    // too.
    const std::string command =
        "'" + ProgramFileName() +
        "' --gtest_also_run_disabled_tests"
        " --gtest_filter=ScriptedUserTest.DISABLED_LeavesAnAnswerUnused 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    // Read to the end before pclose, so that the child is not cut off while writing.
    while (std::fgets(buffer, sizeof buffer, child) != nullptr) {
        output += buffer;
    }
    EXPECT_NE(pclose(child), 0) << output;
    EXPECT_NE(output.find("the test left 1 scripted answers unused: a dialog"), std::string::npos)
        << output;
    // The " (" before the time matches the test's own result line, not the summary, which lists
    // the bare name.
    EXPECT_NE(output.find("[  FAILED  ] ScriptedUserTest.DISABLED_LeavesAnAnswerUnused ("),
              std::string::npos)
        << output;
}

} // namespace
