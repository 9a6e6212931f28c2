// The lock of an encrypted document: on command, after a while without input, and when the
// desktop locks its screen. Locking takes every page out of the notebook (their records'
// texts are wiped as they go) and forgets the pass phrase; the main window then shows only a
// field for it, and the right pass phrase opens the file again from the disk.

#include "base/wipe.h"
#include "dialogs/passphrase.h"
#include "document/container.h"
#include "document/pagemanager.h"
#include "document/xmldoc.h"
#include "os/files.h"
#include "os/protect.h"
#include "pm/pm.h"
#include "resources/command_ids.h"
#include "resources/message_ids.h"
#include "resources/string_ids.h"
#include "shell/application.h"
#include "shell/guard.h"
#include "shell/layouts.h"
#include "shell/mainwindow.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr PCSZ kGuardClass = "Corvane.Guard";
constexpr PCSZ kPanelClass = "Corvane.Locked";
constexpr ULONG kIdleTimer = 1;
// Posted to the guard window by the session watch.
constexpr ULONG WM_SCREENLOCKED = 5170;

// The locked window and its controls.
constexpr ULONG kPanelId = 5150;
constexpr ULONG kTitleId = 5151;
constexpr ULONG kPromptId = 5152;
constexpr ULONG kFieldId = 5153;
constexpr ULONG kUnlockId = 5154;
constexpr ULONG kErrorId = 5155;
// Their texts in the string table.
constexpr ULONG kTitleText = IDS_LOCKED_TITLE;
constexpr ULONG kPromptText = IDS_LOCKED_PROMPT;
constexpr ULONG kUnlockText = IDS_LOCKED_UNLOCK;
constexpr ULONG kWrongText = IDS_LOCKED_WRONG;

constexpr ULONG kMinuteMs = 60 * 1000;
constexpr std::size_t kPassPhraseBuffer = 4096;

enum class Waiting { None, Idle, Screen };

struct Lock {
    GuardOptions options;
    ULONG idleMs = 5 * kMinuteMs;
    HWND guard = NULLHANDLE; // an object window: the idle timer and the session's message
    bool locked = false;
    HWND panel = NULLHANDLE;
    int shownPage = 0;               // the index of the page shown when the lock came
    Waiting waiting = Waiting::None; // a lock waiting for a dialog to close
    ULONG waitingSince = 0;
    ULONG lastTry = 0;   // when the idle lock last tried (or the document reopened)
    bool trying = false; // an automatic lock is saving first
};

Lock g_lock;
// The main frame's procedure before ours; it outlives the guard, which ends before the frame.
PFNWP g_frameProc = nullptr;

HAB Hab() {
    return Application().hab;
}

std::string LoadText(ULONG id) {
    char text[256] = {};
    WinLoadString(Hab(), NULLHANDLE, id, sizeof text, text);
    return text;
}

ULONG Ask(ULONG message, ULONG style) {
    char text[256] = {};
    WinLoadMessage(Hab(), NULLHANDLE, message, sizeof text, text);
    return WinMessageBox(HWND_DESKTOP, NULLHANDLE, text, "Warning Message", 0, style);
}

// Only an encrypted document with a file to open again can be locked: the file it was read
// from or saved to, not a name it has never been saved under (an import's "new.crp").
bool Lockable() {
    CvXMLDocClass& doc = Document();
    return doc.IsEncrypted() && doc.IsOwnFile();
}

// An in-place edit still open goes into its record, as Enter would put it there.
void CommitOpenEdit() {
    const ContainerClass* page = PageManager().ShownPage();
    if (page != nullptr && WinWindowFromID(page->ContainerWindow(), CID_MLE) != NULLHANDLE) {
        WinSendMsg(page->ContainerWindow(), CM_CLOSEEDIT, MPVOID, MPVOID);
    }
}

// The document's own save, to its own name; true when the file on the disk now holds
// everything.
bool SaveForLock() {
    CvXMLDocClass& doc = Document();
    const bool saved = doc.SaveFile();
    doc.FreeTree();
    if (saved) {
        doc.ClearModified();
    }
    return saved && FileExists(doc.GetFileName());
}

// The same save for an automatic lock, which must not wait for an answer: a file read in the
// legacy envelope stays in it, and the question whether to upgrade it waits for the user's
// own next save.
bool SaveWithoutAsking() {
    CvXMLDocClass& doc = Document();
    CvXMLDocClass::Protection protection = doc.CurrentProtection();
    const bool unasked = protection.legacyEnvelope && !protection.upgradeAsked;
    if (unasked) {
        protection.upgradeAsked = true;
        doc.RestoreProtection(protection);
    }
    doc.SetUnattended(true);
    const bool saved = SaveForLock();
    doc.SetUnattended(false);
    if (unasked && !saved) {
        protection.upgradeAsked = false;
        doc.RestoreProtection(protection);
    }
    return saved;
}

bool NeedsSave() {
    return Document().IsModified() || !FileExists(Document().GetFileName());
}

// --- the locked window ------------------------------------------------------------------

HWND PanelChild(ULONG id) {
    return g_lock.panel != NULLHANDLE ? WinWindowFromID(g_lock.panel, id) : NULLHANDLE;
}

void Place(ULONG id, LONG x, LONG y, LONG cx, LONG cy) {
    WinSetWindowPos(PanelChild(id), NULLHANDLE, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
}

// A column in the middle: the title, what to do, the field, the button and what went wrong.
void LayOut(HWND panel) {
    RECTL r{};
    WinQueryWindowRect(panel, &r);
    const LONG width = std::min<LONG>(360, std::max<LONG>(r.xRight - 20, 0));
    const LONG x = (r.xRight - width) / 2;
    const LONG middle = r.yTop / 2;
    Place(kTitleId, x, middle + 64, width, 24);
    Place(kPromptId, x, middle + 34, width, 22);
    Place(kFieldId, x, middle, width, 24);
    Place(kUnlockId, x + (width - 110) / 2, middle - 44, 110, 30);
    Place(kErrorId, x, middle - 80, width, 22);
}

void Unlock();

MRESULT PanelProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_SIZE:
        LayOut(hwnd);
        return nullptr;
    case WM_PAINT: {
        RECTL r{};
        const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &r);
        WinFillRect(hps, &r, SYSCLR_DIALOGBACKGROUND);
        WinEndPaint(hps);
        return nullptr;
    }
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == kUnlockId) {
            Unlock();
        }
        return nullptr;
    case WM_CHAR: {
        // Enter in the field, which leaves it to its owner.
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        if ((fs & KC_KEYUP) == 0 && (fs & KC_VIRTUALKEY) != 0 &&
            (vk == VK_NEWLINE || vk == VK_ENTER)) {
            Unlock();
            return MRFROMLONG(TRUE);
        }
        break;
    }
    default:
        break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void MakeChild(PCSZ cls, const std::string& text, ULONG style, ULONG id) {
    WinCreateWindow(g_lock.panel, cls, text.c_str(), style | WS_VISIBLE, 0, 0, 0, 0, g_lock.panel,
                    HWND_TOP, id, nullptr, nullptr);
}

void ShowPanel() {
    WinRegisterClass(Hab(), kPanelClass, PanelProc, CS_SIZEREDRAW, 4);
    g_lock.panel = WinCreateWindow(MainFrame(), kPanelClass, "", 0, 0, 0, 0, 0, MainFrame(),
                                   HWND_TOP, kPanelId, nullptr, nullptr);
    if (g_lock.panel == NULLHANDLE) {
        return;
    }
    const ULONG label = SS_TEXT | DT_CENTER | DT_VCENTER;
    MakeChild(WC_STATIC, LoadText(kTitleText), label, kTitleId);
    MakeChild(WC_STATIC, LoadText(kPromptText), label, kPromptId);
    MakeChild(WC_ENTRYFIELD, "", ES_MARGIN | ES_AUTOSCROLL | ES_UNREADABLE | WS_TABSTOP, kFieldId);
    MakeChild(WC_BUTTON, LoadText(kUnlockText), BS_PUSHBUTTON | WS_TABSTOP, kUnlockId);
    MakeChild(WC_STATIC, "", label, kErrorId);
    WinSendMsg(PanelChild(kFieldId), EM_SETTEXTLIMIT, MPFROMSHORT(kPassPhraseBuffer - 1), MPVOID);
    WinSetPresParam(PanelChild(kTitleId), PP_FONTNAMESIZE, 8, const_cast<char*>("14.Sans"));
}

// The floating toolbar is a window of the desktop of its own; it hides with the rest.
void ShowFloatingToolbar(bool show) {
    const HWND toolbar = PageManager().Toolbar();
    if (toolbar != NULLHANDLE && WinQueryWindow(toolbar, QW_PARENT) == HWND_DESKTOP) {
        WinShowWindow(toolbar, show ? TRUE : FALSE);
    }
}

// While locked the main frame shows the panel in place of its menu, toolbar and notebook.
MRESULT LockFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP previous = g_frameProc != nullptr ? g_frameProc : WinDefWindowProc;
    const bool panel = g_lock.locked && g_lock.panel != NULLHANDLE;
    switch (msg) {
    case WM_QUERYFRAMECTLCOUNT:
        return MRFROMLONG(LONGFROMMR(previous(hwnd, msg, mp1, mp2)) + (panel ? 1 : 0));
    case WM_FORMATFRAME: {
        ULONG n = SHORT1FROMMR(previous(hwnd, msg, mp1, mp2));
        auto* swp = static_cast<SWP*>(PVOIDFROMMP(mp1));
        if (!panel || swp == nullptr) {
            return MRFROMSHORT(static_cast<USHORT>(n));
        }
        for (ULONG i = 0; i < n; ++i) {
            swp[i].fl = (swp[i].fl & ~SWP_SHOW) | SWP_HIDE;
        }
        POINTL border{0, 0};
        WinSendMsg(hwnd, WM_QUERYBORDERSIZE, MPFROMP(&border), MPVOID);
        RECTL r{};
        WinQueryWindowRect(hwnd, &r);
        swp[n++] = SWP{SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER,
                       border.x,
                       border.y,
                       std::max<LONG>(r.xRight - 2 * border.x, 0),
                       std::max<LONG>(r.yTop - 2 * border.y, 0),
                       HWND_TOP,
                       g_lock.panel};
        return MRFROMSHORT(static_cast<USHORT>(n));
    }
    default:
        return previous(hwnd, msg, mp1, mp2);
    }
}

// --- locking and unlocking --------------------------------------------------------------

void LockNow() {
    CvPageManegerClass& pm = PageManager();
    CvXMLDocClass& doc = pm.Document();
    ClearCopiedField();
    g_lock.shownPage = std::max(pm.IndexOf(pm.ShownPage()), 0);
    pm.SetContextMenu(NULLHANDLE);
    pm.ClearPageMenus();
    pm.RemoveAllPages();
    doc.FreeTree();
    doc.SetPassPhrase("");
    SecureWipe(PromptText);
    g_lock.locked = true;
    g_lock.waiting = Waiting::None;
    ShowPanel();
    ShowFloatingToolbar(false);
    WinSendMsg(MainFrame(), WM_UPDATEFRAME, MPVOID, MPVOID);
    WinSetFocus(HWND_DESKTOP, PanelChild(kFieldId));
}

void ShowUnlocked() {
    CvPageManegerClass& pm = PageManager();
    g_lock.locked = false;
    WinDestroyWindow(g_lock.panel);
    g_lock.panel = NULLHANDLE;
    WinSendMsg(MainFrame(), WM_UPDATEFRAME, MPVOID, MPVOID);
    ShowFloatingToolbar(true);
    UpdatePasswordButton();
    pm.ClearPageMenus();
    pm.RebuildPageMenus();
    const ContainerClass* shown = pm.Page(static_cast<std::size_t>(g_lock.shownPage));
    if (shown == nullptr) {
        shown = pm.Page(0);
    }
    if (shown != nullptr) {
        WinSendMsg(pm.NotebookWindow(), BKM_TURNTOPAGE, MPFROMLONG(shown->PageId()), MPVOID);
        WinSetFocus(HWND_DESKTOP, shown->ContainerWindow());
    }
    g_lock.lastTry = WinGetCurrentTime(Hab());
}

void Unlock() {
    const HWND field = PanelChild(kFieldId);
    std::array<char, kPassPhraseBuffer> typed{};
    MemoryLock typedLock;
    typedLock.Hold(typed.data(), typed.size());
    WinQueryWindowText(field, static_cast<LONG>(typed.size()), typed.data());
    WinSetWindowText(field, "");
    std::string passPhrase;
    passPhrase.reserve(typed.size());
    MemoryLock passPhraseLock;
    passPhraseLock.Hold(passPhrase.data(), passPhrase.capacity() + 1);
    passPhrase.assign(typed.data());
    SecureWipe(typed.data(), typed.size());
    CvPageManegerClass& pm = PageManager();
    // A failed open has said why and changed nothing: still locked, without a pass phrase.
    const std::string name = pm.Document().GetFileName();
    const bool opened = !passPhrase.empty() && pm.OpenFile(name, true, passPhrase, &PageLayout);
    SecureWipe(passPhrase);
    if (opened) {
        ShowUnlocked();
        return;
    }
    WinSetWindowText(PanelChild(kErrorId), LoadText(kWrongText).c_str());
    WinSetFocus(HWND_DESKTOP, field);
}

// --- the automatic lock -----------------------------------------------------------------

// An automatic lock for the reason given; a dialog open makes it wait for that reason.
bool TryLock(Waiting why) {
    if (g_lock.locked) {
        return true;
    }
    // A trigger while this one saves (an error box of the save runs a loop of its own) is
    // the same attempt.
    if (!Lockable() || g_lock.trying) {
        return false;
    }
    if (WinQueryModalLoops(Hab()) > 0) {
        g_lock.waiting = why;
        g_lock.waitingSince = WinGetCurrentTime(Hab());
        return false;
    }
    g_lock.waiting = Waiting::None;
    g_lock.trying = true;
    CommitOpenEdit();
    bool ready = true;
    if (NeedsSave()) {
        // Only a save that asks nothing: the file's own name and pass phrase.
        const bool quiet =
            FileExists(Document().GetFileName()) && !Document().GetPassPhrase().empty();
        ready = quiet && SaveWithoutAsking();
    }
    g_lock.trying = false;
    g_lock.waiting = Waiting::None;
    if (ready) {
        LockNow();
    }
    return ready;
}

void IdleTick() {
    const ULONG now = WinGetCurrentTime(Hab());
    const ULONG input = WinQueryInputTime(Hab());
    if (g_lock.waiting != Waiting::None) {
        // The user came back while the dialog was open: the reason for an idle lock is gone.
        if (g_lock.waiting == Waiting::Idle && input > g_lock.waitingSince) {
            g_lock.waiting = Waiting::None;
            g_lock.lastTry = now;
        } else if (WinQueryModalLoops(Hab()) == 0) {
            TryLock(g_lock.waiting);
        }
        return;
    }
    if (g_lock.locked || g_lock.idleMs == 0) {
        return;
    }
    if (now - std::max(input, g_lock.lastTry) >= g_lock.idleMs) {
        g_lock.lastTry = now;
        TryLock(Waiting::Idle);
    }
}

MRESULT GuardProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_TIMER:
        if (SHORT1FROMMP(mp1) == kIdleTimer) {
            IdleTick();
        }
        return nullptr;
    case WM_SCREENLOCKED:
        if (g_lock.options.lockWithScreen) {
            TryLock(Waiting::Screen);
        }
        return nullptr;
    default:
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Often enough that the lock comes within a quarter of the interval, at most once a second.
void StartIdleTimer() {
    if (g_lock.guard == NULLHANDLE) {
        return;
    }
    const ULONG every = g_lock.idleMs == 0 ? 1000 : std::clamp<ULONG>(g_lock.idleMs / 4, 20, 1000);
    WinStartTimer(Hab(), g_lock.guard, kIdleTimer, every);
}

ULONG IdleMsOf(const GuardOptions& options) {
    return static_cast<ULONG>(std::max(options.lockMinutes, 0)) * kMinuteMs;
}

void WatchScreen() {
    if (g_lock.guard != NULLHANDLE) {
        WinWatchSessionLock(Hab(), g_lock.options.lockWithScreen ? g_lock.guard : NULLHANDLE,
                            WM_SCREENLOCKED);
    }
}

} // namespace

const GuardOptions& CurrentGuardOptions() {
    return g_lock.options;
}

void ApplyGuardOptions(const GuardOptions& options) {
    const bool watchChanged = options.lockWithScreen != g_lock.options.lockWithScreen;
    g_lock.options = options;
    g_lock.idleMs = IdleMsOf(options);
    StartIdleTimer();
    if (watchChanged) {
        WatchScreen();
    }
}

void SetIdleLockInterval(ULONG milliseconds) {
    g_lock.idleMs = milliseconds;
    StartIdleTimer();
}

void StartGuard() {
    const GuardOptions options = g_lock.options;
    g_lock = Lock{};
    g_lock.options = options;
    g_lock.idleMs = IdleMsOf(options);
    g_frameProc = WinSubclassWindow(MainFrame(), LockFrameProc);
    WinRegisterClass(Hab(), kGuardClass, GuardProc, 0, 0);
    g_lock.guard = WinCreateWindow(HWND_OBJECT, kGuardClass, "", 0, 0, 0, 0, 0, NULLHANDLE,
                                   HWND_TOP, 0, nullptr, nullptr);
    StartIdleTimer();
    WatchScreen();
}

void EndGuard() {
    ClearCopiedField();
    if (g_lock.guard != NULLHANDLE) {
        WinWatchSessionLock(Hab(), NULLHANDLE, 0);
        WinDestroyWindow(g_lock.guard);
    }
    // The next start reads its options afresh.
    g_lock = Lock{};
}

bool IsLocked() {
    return g_lock.locked;
}

bool AllowedWhileLocked(USHORT command) {
    return command == IDM_LOCK || command == IDM_EXIT;
}

HWND LockedPassPhraseField() {
    return g_lock.locked ? PanelChild(kFieldId) : NULLHANDLE;
}

void LockCommand() {
    if (g_lock.locked) {
        WinSetFocus(HWND_DESKTOP, PanelChild(kFieldId));
        return;
    }
    if (!Lockable()) {
        Ask(IDMSG_CANNOT_LOCK, MB_OK | MB_WARNING);
        return;
    }
    CommitOpenEdit();
    if (NeedsSave()) {
        if (Ask(IDMSG_SAVE_BEFORE_LOCK, MB_YESCANCEL | MB_ICONQUESTION) != MBID_YES ||
            !SaveForLock()) {
            return;
        }
    }
    LockNow();
}

bool AutomaticLock() {
    return TryLock(Waiting::Screen);
}
