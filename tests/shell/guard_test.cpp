// Secrets that do not linger, in the real main window: the clipboard cleared after a copy, and
// the lock of an encrypted document on command, after idle time and with the desktop's screen.

#include "base/wipe.h"
#include "crypto/strong.h"
#include "document/columns.h"
#include "document/container.h"
#include "document_core/datafile.h"
#include "fixture.h"
#include "os/files.h"
#include "pm/notebook.h"
#include "privatebus.h"
#include "resources/command_ids.h"
#include "resources/dialog_ids.h"
#include "shell/guard.h"
#include "shell/mainwindow.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kPassPhrase = "pass phrase";

void AnswerPassPhrase(const std::string& text) {
    pmtest::AnswerDialog([text](HWND dlg) {
        const HWND entry = WinWindowFromID(dlg, IDC_PASSPHRASE_ENTRY);
        pmtest::TypeText(entry, text);
        pmtest::PressKey(entry, VK_NEWLINE);
    });
}

std::string StatusText(HWND notebook, ULONG pageId) {
    char text[256] = {};
    BOOKTEXT bt{text, sizeof text};
    WinSendMsg(notebook, BKM_QUERYSTATUSLINETEXT, MPFROMLONG(pageId), MPFROMP(&bt));
    return text;
}

class GuardTest : public AppTest {
protected:
    // The small file, encrypted (in the strong envelope unless legacy), opened as the program
    // opens a file named on its command line.
    void StartEncrypted(bool legacy = false) {
        file = dir / "keys.crp";
        WriteDataFile(file, DataFile(kSmallFile), kPassPhrase, legacy);
        AnswerPassPhrase(kPassPhrase);
        ASSERT_TRUE(Start({file}));
        ASSERT_EQ(PageCount(), 2u);
        ASSERT_FALSE(IsLocked());
    }
    void SetOptions(std::int32_t seconds, std::int32_t minutes = 5, bool screen = true) {
        GuardOptions options;
        options.clipboardSeconds = seconds;
        options.lockMinutes = minutes;
        options.lockWithScreen = screen;
        ApplyGuardOptions(options);
    }
    void Lock() {
        pmtest::PressChar(ShownContainer(), 'l', KC_CTRL);
        pmtest::RunUntilIdle();
    }
    // Types into the locked window's field and presses Enter.
    void Unlock(const std::string& passPhrase) {
        const HWND field = LockedPassPhraseField();
        ASSERT_NE(field, NULLHANDLE);
        pmtest::TypeText(field, passPhrase);
        pmtest::PressKey(field, VK_NEWLINE);
        pmtest::RunUntilIdle();
    }
    std::string Status() {
        const ContainerClass* page = PageManager().ShownPage();
        return page != nullptr ? StatusText(Notebook(), page->PageId()) : "(no page)";
    }
    // What the file on the disk holds: its descriptions, page by page.
    Strings OnDisk() {
        Strings out;
        for (std::size_t i = 0; i < PageCount(); ++i) {
            for (const std::string& d : Descriptions(Container(i))) {
                out.push_back(d);
            }
        }
        return out;
    }

    std::string file;
};

// --- the clipboard -----------------------------------------------------------------------

TEST_F(GuardTest, ACopiedFieldIsClearedAfterTheDelayCountedDownOnTheStatusLine) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    SetOptions(2);
    Select(Container(0), "Mail");
    pmtest::PressChar(Container(0), 'a', KC_ALT);
    pmtest::RunUntilIdle();
    EXPECT_EQ(pmtest::ClipboardText(), "mail-pw");
    EXPECT_EQ(Status(), "Password copied; clipboard cleared in 2 s");
    pmtest::RunFor(1100);
    EXPECT_EQ(Status(), "Password copied; clipboard cleared in 1 s");
    EXPECT_EQ(pmtest::ClipboardText(), "mail-pw");
    pmtest::RunFor(1100);
    EXPECT_EQ(pmtest::ClipboardText(), "");
    EXPECT_EQ(Status(), "Web sites") << "the page's description again";

    // The user name through the menu: its own words; the page without a description shows
    // its name again.
    ASSERT_TRUE(pmtest::SelectTab(Notebook(), PageManager().Page(1)->PageId()));
    SetOptions(1);
    Select(Container(1), "Router");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_COPY_USER));
    EXPECT_EQ(pmtest::ClipboardText(), "admin");
    EXPECT_EQ(Status(), "User copied; clipboard cleared in 1 s");
    pmtest::RunFor(1200);
    EXPECT_EQ(pmtest::ClipboardText(), "");
    EXPECT_EQ(Status(), "Home");
}

TEST_F(GuardTest, ATextCopiedElsewhereMeanwhileIsLeftAlone) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    SetOptions(1);
    Select(Container(0), "Bank");
    pmtest::PressChar(Container(0), 'a', KC_ALT);
    pmtest::RunUntilIdle();
    ASSERT_EQ(pmtest::ClipboardText(), "bank-pw");
    pmtest::CopyElsewhere("my own note");
    pmtest::RunFor(1300);
    EXPECT_EQ(pmtest::ClipboardText(), "my own note");
    EXPECT_EQ(Status(), "Web sites");
    // Nor at the end.
    Stop();
    EXPECT_EQ(pmtest::ClipboardText(), "my own note");
}

TEST_F(GuardTest, TheEndClearsACopyStillWaitingUnlessTheDelayIsNever) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    for (const std::int32_t seconds : {10, 0}) {
        ASSERT_TRUE(Start({"keys.xml"}));
        SetOptions(seconds);
        Select(Container(0), "Shop");
        pmtest::PressChar(Container(0), 'u', KC_ALT);
        pmtest::RunUntilIdle();
        ASSERT_EQ(pmtest::ClipboardText(), "carol");
        pmtest::PressChar(Container(0), 'w', KC_CTRL);
        pmtest::RunUntilIdle();
        ASSERT_TRUE(QuitPosted());
        Stop();
        EXPECT_EQ(pmtest::ClipboardText(), seconds == 0 ? "carol" : "") << seconds;
    }
}

// --- the lock ----------------------------------------------------------------------------

TEST_F(GuardTest, LockThenAWrongAndTheRightPassPhraseReopensOnTheShownPage) {
    StartEncrypted();
    ASSERT_TRUE(pmtest::SelectTab(Notebook(), PageManager().Page(1)->PageId()));
    pmtest::RunUntilIdle();
    // The strong envelope's key, derived at the open, goes with the lock (and is wiped as it
    // goes: its memory is libsodium's own).
    const std::weak_ptr<const StrongKey> key = Document().Key();
    ASSERT_FALSE(key.expired());
    Lock();
    ASSERT_TRUE(IsLocked());
    EXPECT_TRUE(key.expired());
    EXPECT_EQ(PageCount(), 0u);
    EXPECT_EQ(Document().GetPassPhrase(), "");
    EXPECT_EQ(Title(), "CorvaneMini-----" + file) << "the title stays";
    EXPECT_FALSE(WinIsWindowVisible(Notebook()));
    EXPECT_FALSE(WinIsWindowVisible(WinWindowFromID(Frame(), FID_MENU)));
    EXPECT_FALSE(WinIsWindowVisible(PageManager().Toolbar()));
    EXPECT_TRUE(WinIsWindowVisible(LockedPassPhraseField()));
    EXPECT_TRUE(pmtest::GrabPng(Frame(), pmtest::ArtifactPath("shell-locked.png")));
    // Only the lock and the exit work now.
    HandleCommand(IDM_PAGE_NEW);
    HandleCommand(IDM_COPY_PASSWORD);
    EXPECT_EQ(PageCount(), 0u);

    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    Unlock("wrong phrase");
    EXPECT_EQ(seen.text, "The pass phrase is wrong, or the file is damaged.");
    EXPECT_TRUE(IsLocked());
    EXPECT_EQ(PageCount(), 0u);
    char error[128] = {};
    WinQueryWindowText(WinWindowFromID(WinQueryWindow(LockedPassPhraseField(), QW_PARENT), 5155),
                       sizeof error, error);
    EXPECT_STREQ(error, "Not opened: the file stays locked.");
    EXPECT_EQ(Document().GetPassPhrase(), "");
    EXPECT_EQ(Document().Key(), nullptr);

    Unlock(kPassPhrase);
    ASSERT_FALSE(IsLocked());
    ASSERT_EQ(PageCount(), 2u);
    EXPECT_EQ(ShownContainer(), Container(1)) << "the page shown before";
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Mail", "Bank", "Shop"}));
    EXPECT_TRUE(WinIsWindowVisible(Notebook()));
    EXPECT_TRUE(WinIsWindowVisible(WinWindowFromID(Frame(), FID_MENU)));
    EXPECT_EQ(MenuItems(IDM_COPY_TO), (Strings{"3000 Web", "3001 Home"}));
    EXPECT_FALSE(Document().IsModified());
    EXPECT_NE(Document().Key(), nullptr) << "the reopened file's own key";
}

TEST_F(GuardTest, ALegacyFileLocksAndReopensAndItsAutomaticSaveAsksNothing) {
    StartEncrypted(true);
    ASSERT_TRUE(Document().UsesLegacyEnvelope());
    Select(Container(0), "Shop");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_DELETE));
    // No answer is queued: a question (the upgrade's) would fail the test.
    SetIdleLockInterval(100);
    pmtest::RunFor(350);
    ASSERT_TRUE(IsLocked());
    EXPECT_EQ(pmtest::PendingAnswers(), 0u);
    EXPECT_EQ(ProbeDataFile(file), FileContent::Other) << "still in the legacy envelope";
    Unlock(kPassPhrase);
    ASSERT_FALSE(IsLocked());
    EXPECT_EQ(OnDisk(), (Strings{"Mail", "Bank", "Router"}));
    EXPECT_TRUE(Document().UsesLegacyEnvelope());
}

TEST_F(GuardTest, APlainDocumentCannotBeLockedAndSaysWhy) {
    WriteDataFile(dir / "keys.xml", DataFile(kSmallFile));
    ASSERT_TRUE(Start({"keys.xml"}));
    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_OK, &seen);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_LOCK));
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text,
              "Only an encrypted document can be locked: save it under a .crp name first.");
    EXPECT_FALSE(IsLocked());
    EXPECT_EQ(PageCount(), 2u);
    // Nor does it lock by itself.
    SetIdleLockInterval(50);
    pmtest::RunFor(200);
    EXPECT_FALSE(IsLocked());
}

TEST_F(GuardTest, TheLockCommandAsksToSaveChangesFirst) {
    StartEncrypted();
    Select(Container(0), "Bank");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_DELETE));
    ASSERT_TRUE(Document().IsModified());

    pmtest::MessageBoxSeen seen;
    pmtest::AnswerMessageBox(MBID_CANCEL, &seen);
    Lock();
    EXPECT_EQ(seen.text, "Save changes before locking?");
    EXPECT_EQ(seen.style & MB_BUTTONMASK, MB_YESCANCEL) << "no No: that would lose the edit";
    EXPECT_FALSE(IsLocked());
    EXPECT_TRUE(Document().IsModified());

    pmtest::AnswerMessageBox(MBID_YES);
    Lock();
    ASSERT_TRUE(IsLocked());
    Unlock(kPassPhrase);
    EXPECT_EQ(OnDisk(), (Strings{"Mail", "Shop", "Router"}));
}

TEST_F(GuardTest, AnInPlaceEditStillOpenGoesIntoTheRecordAndTheFileBeforeTheLock) {
    StartEncrypted();
    const HWND cnr = Container(0);
    ContainerRecord* mail = Select(cnr, "Mail");
    // The page's columns are in their natural order: position 2 shows the description.
    const PFIELDINFO description =
        ColumnAt(static_cast<PFIELDINFO>(PVOIDFROMMR(
                     WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST)))),
                 FieldDescription);
    ASSERT_TRUE(pmtest::ClickRecord(cnr, &mail->core, description));
    pmtest::PressKey(cnr, VK_F2);
    const HWND editor = WinWindowFromID(cnr, CID_MLE);
    ASSERT_NE(editor, NULLHANDLE);
    pmtest::ClearText(editor);
    pmtest::TypeText(editor, "Webmail");
    // Ctrl+L while the editor is open.
    pmtest::AnswerMessageBox(MBID_YES);
    pmtest::PressChar(editor, 'l', KC_CTRL);
    pmtest::RunUntilIdle();
    ASSERT_TRUE(IsLocked());
    Unlock(kPassPhrase);
    EXPECT_EQ(Descriptions(Container(0)), (Strings{"Webmail", "Bank", "Shop"}));
}

TEST_F(GuardTest, AnAutomaticLockSavesANamedFileFirstAndWaitsWithAnUnnamedOne) {
    StartEncrypted();
    Select(Container(0), "Mail");
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_DELETE));
    SetIdleLockInterval(150);
    pmtest::RunFor(400);
    ASSERT_TRUE(IsLocked()) << "saved without a question, then locked";
    Unlock(kPassPhrase);
    EXPECT_EQ(OnDisk(), (Strings{"Bank", "Shop", "Router"}));
    Stop();

    // Encrypted, but never saved: nowhere to reopen it from, and a save would have to ask.
    ASSERT_TRUE(Start());
    Document().SetEncrypted(true);
    Document().SetPassPhrase(kPassPhrase);
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_RECORD_NEW));
    ASSERT_EQ(Title(), "Corvane1.5");
    SetIdleLockInterval(100);
    pmtest::RunFor(350);
    EXPECT_FALSE(IsLocked());
    EXPECT_EQ(Descriptions(Container(0)), Strings{"New Record"});
    EXPECT_TRUE(Document().IsModified());
    EXPECT_FALSE(FileExists("new.crp"));
}

TEST_F(GuardTest, InputPutsTheIdleLockOff) {
    StartEncrypted();
    SetIdleLockInterval(300);
    for (int i = 0; i < 6; ++i) {
        pmtest::RunFor(100);
        pmtest::MoveMouse(ShownContainer(), 20 + i, 20);
    }
    EXPECT_FALSE(IsLocked()) << "600 ms, but never 300 without input";
    pmtest::RunFor(500);
    EXPECT_TRUE(IsLocked());
}

TEST_F(GuardTest, WithADialogOpenTheLockWaitsUntilItCloses) {
    StartEncrypted();
    bool lockedMeanwhile = true;
    pmtest::AnswerDialog([&lockedMeanwhile](HWND dialog) {
        // The screen locks while the settings dialog is open.
        EXPECT_FALSE(AutomaticLock());
        pmtest::RunFor(100);
        lockedMeanwhile = IsLocked();
        WinDismissDlg(dialog, DID_CANCEL);
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(Frame(), IDM_SETTINGS));
    EXPECT_FALSE(lockedMeanwhile);
    pmtest::RunFor(1200); // the next tick of the idle check
    EXPECT_TRUE(IsLocked());
}

TEST_F(GuardTest, TheScreenLockingLocksTheDocument) {
    PrivateBus bus;
    if (!bus.Started()) {
        GTEST_SKIP() << "a private D-Bus daemon (dbus-daemon, Debian's dbus) could not start";
    }
    StartEncrypted();
    pmtest::RunFor(100);
    ASSERT_TRUE(bus.Signal("/org/freedesktop/ScreenSaver",
                           "org.freedesktop.ScreenSaver.ActiveChanged", "boolean:true"));
    for (int i = 0; i < 100 && !IsLocked(); ++i) {
        pmtest::RunFor(20);
    }
    EXPECT_TRUE(IsLocked());
    Unlock(kPassPhrase);
    ASSERT_FALSE(IsLocked());
    // Off in the options: the signal changes nothing.
    SetOptions(10, 5, false);
    ASSERT_TRUE(
        bus.Signal("/org/freedesktop/login1/session/_37", "org.freedesktop.login1.Session.Lock"));
    pmtest::RunFor(300);
    EXPECT_FALSE(IsLocked());
}

// --- what stays in memory ----------------------------------------------------------------

// Whether the bytes occur anywhere in the process's writable memory, outside the needle,
// which is wiped afterwards so that it does not count in the next search. The memory is read
// through one buffer of a fixed size, so that the search leaves no copies of its own behind.
bool InMemory(std::string needle) {
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<char> buffer(kChunk + needle.size());
    std::ifstream maps("/proc/self/maps");
    const int mem = open("/proc/self/mem", O_RDONLY);
    const auto own = reinterpret_cast<unsigned long>(needle.data());
    const auto ownBuffer = reinterpret_cast<unsigned long>(buffer.data());
    std::string line;
    bool found = false;
    while (!found && std::getline(maps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3 || perms[0] != 'r' ||
            perms[1] != 'w' || end - start > (512ul << 20)) {
            continue;
        }
        // Chunks overlap by the needle's length, so that a match across their edge counts.
        for (unsigned long at = start; !found && at < end; at += kChunk) {
            const std::size_t want = std::min<unsigned long>(end - at, buffer.size());
            const ssize_t got = pread(mem, buffer.data(), want, static_cast<off_t>(at));
            if (got <= 0) {
                break;
            }
            const auto stop = buffer.begin() + got;
            for (auto hit = std::search(buffer.begin(), stop, needle.begin(), needle.end());
                 hit != stop; hit = std::search(hit + 1, stop, needle.begin(), needle.end())) {
                // The needle itself, and the buffer reading itself, holding an earlier chunk.
                const unsigned long address = at + static_cast<unsigned long>(hit - buffer.begin());
                if (address != own &&
                    (address < ownBuffer || address >= ownBuffer + buffer.size())) {
                    found = true;
                    break;
                }
            }
        }
    }
    close(mem);
    SecureWipe(buffer.data(), buffer.size());
    SecureWipe(needle);
    return found;
}

TEST_F(GuardTest, AfterALockNoRecordTextOfTheFileNorItsPassPhraseIsLeftInMemory) {
    // The canaries are made here and written by a child process, so that only the program's
    // own reading of the file brings them into this one; the pass phrase reaches the program
    // only as typed keys. The part searched for starts 16 bytes into each text, past what an
    // allocator's free lists write into a released block.
    std::string canary = "Canary";
    canary += "-7d1f0b3e9a";
    const std::string filler = "sixteen bytes.. ";
    std::string phrase = "Phrase";
    phrase += "-4c02e8a61f";
    file = dir / "canary.crp";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteDataFile(file,
                      DataFile("<Page name=\"P\"><Item description=\"" + filler + "D-" + canary +
                               "\" password=\"" + filler + "P-" + canary + "\" memo=\"" + filler +
                               "M-" + canary + "\"/></Page>"),
                      phrase);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    pmtest::AnswerDialog([&phrase](HWND dlg) {
        const HWND entry = WinWindowFromID(dlg, IDC_PASSPHRASE_ENTRY);
        pmtest::TypeText(entry, phrase);
        pmtest::PressKey(entry, VK_NEWLINE);
    });
    ASSERT_TRUE(Start({file}));
    // Compared where it is: a copy made here would stay behind in this test's own memory.
    ASSERT_EQ(Records(Container(0)).size(), 1u);
    EXPECT_EQ(std::strncmp(Records(Container(0))[0]->Field(FieldMemo) + 16, "M-Canary", 8), 0);
    pmtest::RunUntilIdle();
    EXPECT_TRUE(InMemory("P-" + canary)) << "the scan finds a record's text while it is open";
    EXPECT_TRUE(InMemory(std::string(phrase))) << "and the pass phrase";
    Lock();
    ASSERT_TRUE(IsLocked());
    pmtest::RunUntilIdle();
    for (const char* prefix : {"D-", "P-", "M-"}) {
        EXPECT_FALSE(InMemory(prefix + canary)) << prefix;
    }
    EXPECT_FALSE(InMemory(std::move(phrase))) << "the pass phrase";
}

} // namespace
