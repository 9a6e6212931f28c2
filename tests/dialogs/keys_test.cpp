// What every dialog does with the keyboard: Escape is Cancel, wherever the focus is.

#include "dialogs/newpassphrase.h"
#include "dialogs/page.h"
#include "dialogs/passphrase.h"
#include "dialogs/record.h"
#include "dialogs/settings.h"
#include "dialogs/startup.h"
#include "document/columns.h"
#include "fixture.h"
#include "resources/dialog_ids.h"

#include <array>
#include <cstring>

namespace {

class DialogKeysTest : public DialogsTest {
protected:
    // The dialogs and the document model are set up before the test body uses RecordExchange and
    // DefaultColumnTable.
    void SetUp() override {
        DialogsTest::SetUp();
        InitializeDialogs();
        StartDocumentModel();
    }
};

TEST_F(DialogKeysTest, EscapeCancelsEveryDialogWhereverTheFocusIs) {
    // These buffers start empty and must outlive every run of the page dialog, which reaches them
    // through the pointers in the PageDialogData.
    std::array<char, 4096> name{};
    std::array<char, 4096> description{};
    PageDialogData page{};
    page.nameBuffer = name.data();
    page.descriptionBuffer = description.data();
    page.columns = DefaultColumnTable;
    page.iconHandle = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IDP_BLANK_ICON);
    const char* file = "/home/user/keys.crp";
    // Each dialog expects a different kind of creation parameter, so it is kept next to its
    // procedure and template id.
    const struct {
        const char* name;
        ULONG id;
        PFNWP proc;
        PVOID param;
    } dialogs[] = {
        {"record", IDD_RECORD, RecordDialogProc, &RecordExchange},
        {"page", IDD_PAGE, PageDialogProc, &page},
        {"pass phrase", IDD_PASSPHRASE, PassPhrasePrompt, const_cast<char*>(file)},
        {"new pass phrase", IDD_NEWPASSPHRASE, NewPassPhrasePrompt, const_cast<char*>(file)},
        {"settings", IDD_SETTINGS, SettingsDialog, nullptr},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        // Escape on the first field, and again after Tab has moved the focus on.
        for (int tabs : {0, 1, 3}) {
            // One answer serves one dialog, so a new one is queued for each of the 15 runs, five
            // dialogs with 0, 1 and 3 tabs.
            pmtest::AnswerDialog([tabs](HWND dlg) {
                for (int i = 0; i < tabs; ++i) {
                    // The focus is asked for again on each turn because the Tab before has moved
                    // it.
                    pmtest::PressKey(WinQueryFocus(HWND_DESKTOP), VK_TAB);
                }
                const HWND focus = WinQueryFocus(HWND_DESKTOP);
                EXPECT_TRUE(focus == dlg || WinIsChild(focus, dlg));
                pmtest::PressKey(focus, VK_ESC);
            });
            // The dialogs return 0 for Cancel, and the empty queue checked next shows that the
            // lambda really ran.
            EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, d.proc, NULLHANDLE, d.id, d.param), 0u)
                << tabs << " tabs";
            EXPECT_EQ(pmtest::PendingAnswers(), 0u);
        }
    }
    // The page dialog shows this icon in all three of its runs, so it is freed only after the
    // loop.
    WinDestroyPointer(page.iconHandle);
}

} // namespace
