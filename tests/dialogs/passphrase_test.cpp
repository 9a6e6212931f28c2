// The pass-phrase prompt, as the open and save flows run it.

#include "dialogs/newpassphrase.h"
#include "dialogs/passphrase.h"
#include "dialogs/shared.h"
#include "fixture.h"
#include "os/protect.h"
#include "resources/dialog_ids.h"

#include <functional>
#include <vector>

namespace {

// Runs the modal pass-phrase dialogs with scripted input and checks the dialog result together
// with PromptText, the shared string a confirmed prompt leaves its text in. A test first hands a
// script to AnswerDialog and then opens the dialog, because the opening call returns only once the
// dialog is dismissed. Result 1 means confirmed and 0 means cancelled. The last test goes one
// level higher, to the two Ask functions, which hand the text to the caller and leave PromptText
// empty.
class PassPhraseTest : public DialogsTest {
protected:
    // The script has to be queued before WinDlgBox, which blocks in its own message loop until the
    // script dismisses the dialog. A script that neither confirms nor cancels would leave the call
    // waiting.
    ULONG Run(std::function<void(HWND)> script) {
        pmtest::AnswerDialog(std::move(script));
        return WinDlgBox(HWND_DESKTOP, frame, PassPhrasePrompt, NULLHANDLE, IDD_PASSPHRASE,
                         nullptr);
    }
    HWND Entry(HWND dialog) const { return Item(dialog, IDC_PASSPHRASE_ENTRY); }
};

TEST_F(PassPhraseTest, OkAndBothEnterKeysConfirmWhatWasTyped) {
    struct Case {
        const char* name;
        std::function<void(HWND)> confirm;
    };
    const Case cases[] = {
        {"OK button", [](HWND dlg) { pmtest::ClickWindow(Item(dlg, DID_OK)); }},
        {"Enter", [](HWND dlg) { pmtest::PressKey(Item(dlg, IDC_PASSPHRASE_ENTRY), VK_NEWLINE); }},
        {"keypad Enter",
         [](HWND dlg) { pmtest::PressKey(Item(dlg, IDC_PASSPHRASE_ENTRY), VK_ENTER); }},
        {"Enter on the OK button",
         [](HWND dlg) {
             // Moving the focus first makes the key reach the button itself, a different route
             // from Enter in the entry field.
             WinSetFocus(HWND_DESKTOP, Item(dlg, DID_OK));
             pmtest::PressKey(Item(dlg, DID_OK), VK_NEWLINE);
         }},
    };
    for (const Case& c : cases) {
        // The old value serves as a marker: it would show up in the entry field if the prompt were
        // seeded from PromptText, and it would survive below if confirming did not replace it.
        PromptText = "earlier";
        const ULONG result = Run([&](HWND dlg) {
            // The field has the focus, shows no character and starts empty.
            EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), Entry(dlg));
            EXPECT_NE(WinQueryWindowULong(Entry(dlg), QWL_STYLE) & ES_UNREADABLE, 0u);
            EXPECT_EQ(TextOf(Entry(dlg)), "");
            pmtest::TypeText(Entry(dlg), "s3cret pass");
            c.confirm(dlg);
        });
        EXPECT_EQ(result, 1u) << c.name;
        EXPECT_EQ(PromptText, "s3cret pass") << c.name;
    }
}

TEST_F(PassPhraseTest, CancelEscapeAndClosingLeaveThePromptTextAsItWas) {
    const std::function<void(HWND)> cancels[] = {
        [](HWND dlg) { pmtest::ClickWindow(Item(dlg, DID_CANCEL)); },
        [](HWND dlg) { pmtest::PressKey(Item(dlg, IDC_PASSPHRASE_ENTRY), VK_ESC); },
        // Enter while the Cancel button has the focus cancels too.
        [](HWND dlg) {
            // The focused button decides what Enter does, so the same key that confirms from the
            // entry field has to give 0 here.
            WinSetFocus(HWND_DESKTOP, Item(dlg, DID_CANCEL));
            pmtest::PressKey(Item(dlg, DID_CANCEL), VK_NEWLINE);
        },
        [](HWND dlg) { WinSendMsg(dlg, WM_CLOSE, MPVOID, MPVOID); },
    };
    for (const auto& cancel : cancels) {
        PromptText = "earlier";
        EXPECT_EQ(Run([&](HWND dlg) {
                      // Text is entered before cancelling so that a wrongly stored "typed" can be
                      // told from the untouched "earlier".
                      pmtest::TypeText(Entry(dlg), "typed");
                      cancel(dlg);
                  }),
                  0u);
        EXPECT_EQ(PromptText, "earlier");
    }
}

TEST_F(PassPhraseTest, BothPromptsKeepTheConfirmedTextOutOfSwap) {
    const struct {
        const char* name;
        PFNWP proc;
        ULONG id;
        std::vector<ULONG> fields;
    } prompts[] = {
        {"new", NewPassPhrasePrompt, IDD_NEWPASSPHRASE, {IDC_NEWPASS_FIRST, IDC_NEWPASS_SECOND}},
        {"existing", PassPhrasePrompt, IDD_PASSPHRASE, {IDC_PASSPHRASE_ENTRY}},
    };
    for (const auto& p : prompts) {
        SCOPED_TRACE(p.name);
        // A fresh buffer, too big to share the pages of whatever was locked before.
        std::string().swap(PromptText);
        // One character less than the buffer size leaves room for the terminating null, so the
        // prompt can return the whole text.
        const std::string typed(kDialogBufferSize - 1, 'k');
        pmtest::AnswerDialog([&](HWND dlg) {
            for (const ULONG id : p.fields) {
                WinSetDlgItemText(dlg, id, typed.c_str());
            }
            pmtest::ClickWindow(Item(dlg, DID_OK));
        });
        // The create parameter is a non-const pointer, hence the cast. An assertion is used
        // because the lock checks below mean nothing if the prompt was not confirmed.
        ASSERT_EQ(
            WinDlgBox(HWND_DESKTOP, frame, p.proc, NULLHANDLE, p.id, const_cast<char*>("keys.crp")),
            1u);
        EXPECT_EQ(PromptText, typed);
        {
            // Locking can be refused by the system, for instance through a resource limit. The
            // probe tries it on a buffer of the test's own, so a refusal skips the test instead of
            // being blamed on the prompt.
            MemoryLock probe;
            probe.Hold(typed.data(), 1);
            if (!MemoryLocked(typed.data())) {
                GTEST_SKIP() << "this system refuses to lock memory";
            }
        }
        EXPECT_TRUE(MemoryLocked(PromptText.data()));
    }
}

// An empty phrase is a valid answer: the result is 1, as for any confirmed text, and the old
// PromptText is replaced rather than kept.
TEST_F(PassPhraseTest, AnEmptyConfirmedFieldGivesAnEmptyPromptText) {
    PromptText = "earlier";
    EXPECT_EQ(Run([](HWND dlg) { pmtest::PressKey(Item(dlg, IDC_PASSPHRASE_ENTRY), VK_NEWLINE); }),
              1u);
    EXPECT_EQ(PromptText, "");
}

TEST_F(PassPhraseTest, TakesAtMost4095CharactersAndGivesThemBackWhole) {
    std::string phrase;
    // The letters cycle, so index 25 gives 'z' and index 26 gives 'a' again. A lost or shifted
    // character then changes the text, and the capital XYZ typed after it can't be mistaken for
    // part of it.
    for (int i = 0; i < 4095; ++i) {
        phrase += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(Run([&](HWND dlg) {
                  pmtest::TypeText(Entry(dlg), phrase + "XYZ");
                  pmtest::PressKey(Entry(dlg), VK_NEWLINE);
              }),
              1u);
    EXPECT_EQ(PromptText, phrase);
}

TEST_F(PassPhraseTest, LaidOutAsItsTemplateSays) {
    Run([](HWND dlg) {
        pmtest::TypeText(Item(dlg, IDC_PASSPHRASE_ENTRY), "hidden");
        Screenshot(dlg, "dialog-passphrase.png");
        SWP entry{};
        SWP ok{};
        SWP cancel{};
        // Window positions count from the bottom left corner with y growing upwards, so a
        // control's top edge is y + cy and a lower control has the smaller y.
        WinQueryWindowPos(Item(dlg, IDC_PASSPHRASE_ENTRY), &entry);
        WinQueryWindowPos(Item(dlg, DID_OK), &ok);
        WinQueryWindowPos(Item(dlg, DID_CANCEL), &cancel);
        // The buttons side by side under the field, OK on the left.
        EXPECT_LT(ok.y + ok.cy, entry.y);
        EXPECT_EQ(ok.y, cancel.y);
        EXPECT_LT(ok.x + ok.cx, cancel.x);
        EXPECT_EQ(TextOf(dlg), " Enter Password");
        pmtest::PressKey(Item(dlg, IDC_PASSPHRASE_ENTRY), VK_ESC);
    });
}

} // namespace

namespace {

TEST_F(PassPhraseTest, TheApplicationsTwoQuestionsGiveTheTextAndKeepNoCopy) {
    // The new one is typed twice, the other once; each names its file.
    const struct {
        const char* name;
        bool (*ask)(HWND, const std::string&, std::string&);
        std::vector<ULONG> fields;
        ULONG label;
    } asks[] = {
        {"new", &AskNewPassPhrase, {IDC_NEWPASS_FIRST, IDC_NEWPASS_SECOND}, IDC_NEWPASS_FILE},
        {"existing", &AskPassPhrase, {IDC_PASSPHRASE_ENTRY}, IDC_PASSPHRASE_FILE},
    };
    for (const auto& a : asks) {
        SCOPED_TRACE(a.name);
        std::string passPhrase = "before";
        std::string label;
        pmtest::AnswerDialog([&a, &label](HWND dlg) {
            // The label must be read while the dialog is open, since its controls are gone when
            // the call returns.
            label = TextOf(Item(dlg, a.label));
            for (const ULONG id : a.fields) {
                WinSetFocus(HWND_DESKTOP, Item(dlg, id));
                pmtest::TypeText(Item(dlg, id), "typed");
            }
            // Enter goes to the last field, when every field already holds the text; the new pass
            // phrase needs both entries.
            pmtest::PressKey(Item(dlg, a.fields.back()), VK_NEWLINE);
        });
        // A full path goes in, yet the label checked below names only its last part, keys.crp.
        EXPECT_TRUE(a.ask(frame, "/home/user/keys.crp", passPhrase));
        EXPECT_EQ(passPhrase, "typed");
        EXPECT_EQ(label, "Pass phrase for keys.crp");
        EXPECT_EQ(PromptText, "") << "no copy lingers";

        // The second round starts with passPhrase holding "typed" from the first, which is what
        // cancelling has to preserve.
        pmtest::AnswerDialog([&a](HWND dlg) { pmtest::PressKey(Item(dlg, a.fields[0]), VK_ESC); });
        EXPECT_FALSE(a.ask(frame, "keys.crp", passPhrase));
        EXPECT_EQ(passPhrase, "typed") << "Cancel leaves it";
    }
}

} // namespace
