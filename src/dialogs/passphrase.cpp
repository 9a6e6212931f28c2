/*
 * Asks for a pass phrase and carries it from the entry field to the caller by way of PromptText.
 * Confirm copies the field through KeepPromptText and ends the dialog; RunPrompt then moves the
 * text into the caller's string and wipes PromptText. KeepPromptText and PromptProc also serve the
 * prompt for a new pass phrase, which passes its own confirm function. PromptText is shared by
 * both, so it must be read before another prompt is confirmed.
 */
#include "dialogs/passphrase.h"

#include "base/wipe.h"
#include "dialogs/newpassphrase.h"
#include "dialogs/shared.h"
#include "os/protect.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "resources/dialog_ids.h"

#include <array>
#include <cstring>

std::string PromptText;

namespace {

constexpr ULONG kConfirmed = 1;
constexpr ULONG kCancelled = 0;

// An empty text is accepted here without a question.
void Confirm(HWND dialog) {
    std::array<char, kDialogBufferSize> buffer{};
    WinQueryDlgItemText(dialog, IDC_PASSPHRASE_ENTRY, buffer.size(), buffer.data());
    dialogs::detail::KeepPromptText(buffer.data());
    SecureWipe(buffer.data(), buffer.size());
    WinDismissDlg(dialog, kConfirmed);
}

} // namespace

MRESULT PassPhrasePrompt(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        WinSendDlgItemMsg(hwnd, IDC_PASSPHRASE_ENTRY, EM_SETTEXTLIMIT,
                          MPFROMSHORT(kDialogTextLimit), MPVOID);
        WinSetDlgItemText(hwnd, IDC_PASSPHRASE_FILE,
                          PassPhraseLabel(static_cast<const char*>(PVOIDFROMMP(mp2))).c_str());
        return MRFROMLONG(FALSE);
    }
    return dialogs::detail::PromptProc(hwnd, msg, mp1, mp2, Confirm);
}

void dialogs::detail::KeepPromptText(const char* text) {
    // One lock for PromptText's buffer, moved along when a longer text reallocates it.
    static MemoryLock promptLock;
    // The order matters: the old text is wiped while its buffer is still locked, and the lock is
    // let go before reserve can move the buffer. Since text is measured only after the wipe, it
    // must not point into PromptText.
    SecureWipe(PromptText);
    promptLock.Release();
    const std::size_t length = std::strlen(text);
    PromptText.reserve(length);
    // Locked before the text goes in, and reserve has made room, so assign does not move it to
    // another buffer. The extra byte is the terminating zero: a capacity of 30 locks 31 bytes.
    promptLock.Hold(PromptText.data(), PromptText.capacity() + 1);
    PromptText.assign(text, length);
}

// Handles what the two prompts have in common; each deals with WM_INITDLG itself before it calls
// this.
MRESULT dialogs::detail::PromptProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2,
                                    void (*confirm)(HWND)) {
    switch (msg) {
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            confirm(hwnd);
        } else {
            WinDismissDlg(hwnd, kCancelled);
        }
        return nullptr;
    case WM_CHAR: {
        // Only a key press counts, not the release that follows it, and the key code means
        // something only when KC_VIRTUALKEY is set.
        const USHORT fs = SHORT1FROMMP(mp1);
        const USHORT vk = SHORT2FROMMP(mp2);
        // Enter on the focused Cancel button is left to the dialog, which presses Cancel:
        // confirming there could save the file without encryption against the user's choice.
        if ((fs & KC_KEYUP) == 0 && (fs & KC_VIRTUALKEY) != 0 &&
            (vk == VK_NEWLINE || vk == VK_ENTER) &&
            WinQueryFocus(HWND_DESKTOP) != WinWindowFromID(hwnd, DID_CANCEL)) {
            confirm(hwnd);
            return MRFROMLONG(TRUE);
        }
        break;
    }
    default:
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

namespace {

bool RunPrompt(HWND owner, PFNWP prompt, ULONG id, const std::string& fileName,
               std::string& passPhrase) {
    // Any result but kConfirmed, a dialog that failed to open included, leaves passPhrase
    // untouched. The cast is there because the creation parameter is not const; both prompts only
    // read the name.
    if (WinDlgBox(HWND_DESKTOP, owner, prompt, NULLHANDLE, id,
                  const_cast<char*>(fileName.c_str())) != kConfirmed) {
        return false;
    }
    SecureWipe(passPhrase);
    passPhrase = PromptText;
    // Wiped once copied, so that the caller's string is the one left holding the text.
    SecureWipe(PromptText);
    return true;
}

} // namespace

// A pass phrase to be set is typed twice, so that one typo cannot lock the user out.
bool AskNewPassPhrase(HWND owner, const std::string& fileName, std::string& passPhrase) {
    return RunPrompt(owner, NewPassPhrasePrompt, IDD_NEWPASSPHRASE, fileName, passPhrase);
}

bool AskPassPhrase(HWND owner, const std::string& fileName, std::string& passPhrase) {
    return RunPrompt(owner, PassPhrasePrompt, IDD_PASSPHRASE, fileName, passPhrase);
}
