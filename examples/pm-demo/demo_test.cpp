// The demo as a user sees it, with screenshots in the build's artifacts folder.

#include "demo.h"
#include "pm/testfixture.h"
#include "pm/testing.h"

#include <gtest/gtest.h>

namespace {

class DemoTest : public pmtest::WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        RegisterDemoResources();
        frame = CreateDemoFrame(hab, &client);
        // A fatal failure in SetUp makes gtest skip the test body, so no test clicks or grabs
        // through a null frame.
        ASSERT_NE(frame, NULLHANDLE);
        pmtest::RunUntilIdle();
    }
    HWND frame = NULLHANDLE;
    HWND client = NULLHANDLE;
};

TEST_F(DemoTest, FrameDialogAndMessageBoxAsShown) {
    EXPECT_TRUE(pmtest::GrabPng(frame, pmtest::ArtifactPath("pm-demo-frame.png")));
    pmtest::MessageBoxSeen seen;
    // Queued before the click that opens the dialog, so the answer is already waiting; it fills
    // seen by reference, so seen must outlive it.
    pmtest::AnswerDialog([&seen](HWND dlg) {
        const HWND name = WinWindowFromID(dlg, 2001);
        pmtest::ClearText(name);
        pmtest::TypeText(name, "Bob");
        pmtest::TypeText(WinWindowFromID(dlg, 2002), "hidden");
        pmtest::ClickWindow(WinWindowFromID(dlg, 2009)); // show or hide the selected column
        EXPECT_TRUE(pmtest::GrabPng(dlg, pmtest::ArtifactPath("pm-demo-dialog.png")));
        // Likewise queued ahead of the click on 2012 that brings up the message box.
        pmtest::AnswerMessageBox(MBID_OK, &seen, pmtest::ArtifactPath("pm-demo-message.png"));
        pmtest::ClickWindow(WinWindowFromID(dlg, 2012));
        pmtest::ClickWindow(WinWindowFromID(dlg, DID_OK));
    });
    pmtest::ClickWindow(WinWindowFromID(client, kCmdDialog));
    EXPECT_EQ(seen.title, "Demo Message");
    char status[160];
    WinQueryWindowText(WinWindowFromID(client, 12), sizeof status, status);
    // The name is exactly "Bob" because the field was cleared before typing; the test never enters
    // the 4, so changing what the dialog supplies there breaks this line.
    EXPECT_STREQ(status, "Dialog confirmed: name \"Bob\", 4 generations.");
    // An answer still pending would mean its dialog or message box never appeared.
    EXPECT_EQ(pmtest::PendingAnswers(), 0u);
}

} // namespace
