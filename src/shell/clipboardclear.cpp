// A copied field leaves the clipboard after the delay of the options, counted down on the
// status line of the page it came from.

#include "document/container.h"
#include "document/pagemanager.h"
#include "document_core/schema.h"
#include "pm/pm.h"
#include "resources/string_ids.h"
#include "shell/application.h"
#include "shell/guard.h"

#include <string>

namespace {

constexpr PCSZ kClass = "Corvane.ClipboardClear";
constexpr ULONG kTick = 1;
constexpr ULONG kTickMs = 1000;

struct Countdown {
    HWND window = NULLHANDLE; // an object window for the timer
    ULONG_PTR block = 0;      // the clipboard's text block with the field, while it is ours
    ULONG pageId = 0;         // the page whose status line counts
    ULONG textId = 0;         // its text, "%d" for the seconds left
    std::int32_t remaining = 0;
};

Countdown g_countdown;

// The countdown's text of each field that can be copied.
ULONG CountdownText(std::int32_t field) {
    switch (field) {
    case FieldPassword:
        return IDS_COPIED_PASSWORD;
    case FieldUser:
        return IDS_COPIED_USER;
    case FieldSerialNumber:
        return IDS_COPIED_SERIAL;
    case FieldMemo:
        return IDS_COPIED_MEMO;
    case FieldURL:
        return IDS_COPIED_URL;
    default:
        return 0;
    }
}

HAB Hab() {
    return Application().hab;
}

void SetStatus(ULONG pageId, const std::string& text) {
    WinSendMsg(PageManager().NotebookWindow(), BKM_SETSTATUSLINETEXT, MPFROMLONG(pageId),
               MPFROMP(text.c_str()));
}

void ShowRemaining() {
    if (PageManager().PageById(g_countdown.pageId) == nullptr) {
        return;
    }
    char pattern[128] = {};
    WinLoadString(Hab(), NULLHANDLE, g_countdown.textId, sizeof pattern, pattern);
    std::string text = pattern;
    if (const auto at = text.find("%d"); at != std::string::npos) {
        text.replace(at, 2, std::to_string(g_countdown.remaining));
    }
    SetStatus(g_countdown.pageId, text);
}

// The page's own status line again: its description, or its name without one.
void RestoreStatus() {
    if (const ContainerClass* page = PageManager().PageById(g_countdown.pageId)) {
        SetStatus(g_countdown.pageId,
                  page->Description().empty() ? page->Name() : page->Description());
    }
}

// Whether the clipboard still shows the text we put there; a copy in another program
// replaced it.
bool StillOurs() {
    return g_countdown.block != 0 && WinQueryClipbrdData(Hab(), CF_TEXT) == g_countdown.block;
}

void Finish(bool clear) {
    if (clear && StillOurs() && WinOpenClipbrd(Hab())) {
        WinEmptyClipbrd(Hab());
        WinCloseClipbrd(Hab());
    }
    if (g_countdown.window != NULLHANDLE) {
        RestoreStatus();
        WinDestroyWindow(g_countdown.window);
    }
    g_countdown = Countdown{};
}

MRESULT CountdownProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_TIMER || SHORT1FROMMP(mp1) != kTick) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    if (!StillOurs()) {
        Finish(false); // copied over elsewhere: nothing of ours to clear
    } else if (--g_countdown.remaining <= 0) {
        Finish(true);
    } else {
        ShowRemaining();
    }
    return nullptr;
}

} // namespace

void FieldCopied(std::int32_t field) {
    Finish(false);
    const std::int32_t seconds = CurrentGuardOptions().clipboardSeconds;
    const ContainerClass* page = PageManager().ShownPage();
    if (seconds <= 0 || page == nullptr) {
        return;
    }
    g_countdown.block = WinQueryClipbrdData(Hab(), CF_TEXT);
    if (g_countdown.block == 0) {
        return; // the clipboard refused it
    }
    WinRegisterClass(Hab(), kClass, CountdownProc, 0, 0);
    g_countdown.window = WinCreateWindow(HWND_OBJECT, kClass, "", 0, 0, 0, 0, 0, NULLHANDLE,
                                         HWND_TOP, 0, nullptr, nullptr);
    g_countdown.pageId = page->PageId();
    g_countdown.textId = CountdownText(field);
    g_countdown.remaining = seconds;
    if (g_countdown.window == NULLHANDLE ||
        WinStartTimer(Hab(), g_countdown.window, kTick, kTickMs) == 0) {
        Finish(true); // it cannot be cleared later: better now than never
        return;
    }
    ShowRemaining();
}

void ClearCopiedField() {
    Finish(true);
}
