/*
 * Asks for a new pass phrase twice and accepts it only when both texts match. The file name given
 * at WM_INITDLG is kept in g_fileName, because Confirm needs it later to decide whether an empty
 * text calls for the plain-save question. An accepted text goes to KeepPromptText, where the code
 * that ran the dialog picks it up. The other messages go to PromptProc, which calls this file's
 * Confirm for OK and Enter.
 */
#include "dialogs/newpassphrase.h"

#include "base/text.h"
#include "base/wipe.h"
#include "dialogs/passphrase.h"
#include "dialogs/shared.h"
#include "document_core/datafile.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "resources/dialog_ids.h"

#include <array>

namespace {

constexpr ULONG kConfirmed = 1;

// The file of the open prompt; the dialogs are modal, one at a time.
std::string g_fileName;

using Buffer = std::array<char, kDialogBufferSize>;

void ReadField(HWND dialog, ULONG id, Buffer& buffer) {
    WinQueryDlgItemText(dialog, id, static_cast<LONG>(buffer.size()), buffer.data());
}

void StartAgain(HWND dialog) {
    WinSetDlgItemText(dialog, IDC_NEWPASS_FIRST, "");
    WinSetDlgItemText(dialog, IDC_NEWPASS_SECOND, "");
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, IDC_NEWPASS_FIRST));
}

// Said before anything is written, so that nobody finds a plain file where an encrypted one
// was meant.
bool PlainSaveConfirmed(HWND dialog) {
    const std::string file = ExtractFileName(g_fileName);
    const std::string plain = ExtractFileName(ChangeFileExt(g_fileName, ".xml"));
    const std::string text = "No pass phrase was given: " + file +
                             " will not be encrypted. It will be saved as plain XML, readable "
                             "by anyone, under the name " +
                             plain + ".\n\nSave it without encryption?";
    // No is the default button, so a further Enter does not agree to a plain file.
    return WinMessageBox(HWND_DESKTOP, dialog, text.c_str(), "Warning Message", 0,
                         MB_YESNO | MB_WARNING | MB_DEFBUTTON2) == MBID_YES;
}

void Confirm(HWND dialog) {
    Buffer first{};
    Buffer second{};
    ReadField(dialog, IDC_NEWPASS_FIRST, first);
    ReadField(dialog, IDC_NEWPASS_SECOND, second);
    // The views end at the first zero byte, so only the typed text is compared, and no further
    // copy of it is made.
    const bool same = std::string_view(first.data()) == std::string_view(second.data());
    SecureWipe(second.data(), second.size());
    if (!same) {
        SecureWipe(first.data(), first.size());
        WinMessageBox(HWND_DESKTOP, dialog,
                      "The two pass phrases differ. Type the same pass phrase in both fields.",
                      "Warning Message", 0, MB_OK | MB_WARNING);
        StartAgain(dialog);
        return;
    }
    // Two empty fields count as equal and so get this far. The question is asked only for a name
    // that IsEncryptedFileName accepts; for others an empty text goes through at once.
    if (first[0] == '\0' && IsEncryptedFileName(g_fileName) && !PlainSaveConfirmed(dialog)) {
        StartAgain(dialog);
        return;
    }
    // The text must be kept before the buffer is wiped, and before the dialog ends, since the
    // caller reads it as soon as WinDlgBox returns.
    dialogs::detail::KeepPromptText(first.data());
    SecureWipe(first.data(), first.size());
    WinDismissDlg(dialog, kConfirmed);
}

} // namespace

// A null name, or one without a file part, gives an empty label rather than a phrase with no name
// after it.
std::string PassPhraseLabel(const char* fileName) {
    const std::string file = fileName != nullptr ? ExtractFileName(fileName) : std::string();
    return file.empty() ? std::string() : "Pass phrase for " + file;
}

MRESULT NewPassPhrasePrompt(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        const auto* name = static_cast<const char*>(PVOIDFROMMP(mp2));
        g_fileName = name != nullptr ? name : "";
        WinSetDlgItemText(hwnd, IDC_NEWPASS_FILE, PassPhraseLabel(name).c_str());
        for (const ULONG id : {IDC_NEWPASS_FIRST, IDC_NEWPASS_SECOND}) {
            WinSendDlgItemMsg(hwnd, id, EM_SETTEXTLIMIT, MPFROMSHORT(kDialogTextLimit), MPVOID);
        }
        return MRFROMLONG(FALSE);
    }
    return dialogs::detail::PromptProc(hwnd, msg, mp1, mp2, Confirm);
}
